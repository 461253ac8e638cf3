"""The built manual pages read cleanly: man renders them without a warning, every section a
manual page needs is there, and no markup of the source or of roff shows through."""
import re
import sys
import unittest

import man_text

PAGES = {}  # path -> sections it must have

# Markup that is never text on these pages: roff requests and escapes, tbl's cell braces, and
# Markdown's code marks, emphasis, links, escapes and HTML.
LEFT_OVER = [
    (r"^\s*\.(TH|SH|SS|PP|LP|TP|IP|RS|RE|nf|fi|TS|TE|ft|hy|nh|ad|br|sp|UR|UE)\b", "roff request"),
    (r"\\f[\[(BIRPCV]", "roff font escape"),
    (r"\\\[|\\\(", "roff character escape"),
    (r"^\s*T[{}]\s*$", "tbl cell"),
    (r"`", "Markdown code mark"),
    (r"\*\*|__", "Markdown emphasis"),
    (r"\]\(|\]\[", "Markdown link"),
    (r"\\[|<>*_#`\[\]]", "Markdown escape"),
    # Placeholders such as <path> are text; tags of HTML and its entities are not.
    (r"</?(a|b|i|br|p|em|strong|code|pre|span|div|table|tr|td|th|img|ul|ol|li)\b[^>]*>"
     r"|&(amp|lt|gt|quot|nbsp|#[0-9]+);", "HTML"),
    (r"^\s*\|.*\|\s*$|\|-", "Markdown table"),
    (r"^#+ ", "Markdown heading"),
]


class ManPageTest(unittest.TestCase):
    def test_renders_without_warnings(self):
        for page in PAGES:
            with self.subTest(page=page):
                status, text, warnings = man_text.Render(page)
                self.assertEqual(status, 0, warnings)
                self.assertEqual(warnings, "")
                self.assertGreater(len(text.splitlines()), 20)

    def test_has_the_sections_of_a_manual_page(self):
        for page, wanted in PAGES.items():
            sections = man_text.Sections(man_text.Render(page)[1])
            for title in wanted:
                with self.subTest(page=page, section=title):
                    self.assertIn(title, sections)
                    self.assertTrue(sections[title].strip(), "empty section")

    def test_no_markup_shows_through(self):
        for page in PAGES:
            text = man_text.Render(page)[1]
            for number, line in enumerate(text.splitlines(), 1):
                for pattern, kind in LEFT_OVER:
                    with self.subTest(page=page, line=number, kind=kind):
                        self.assertIsNone(re.search(pattern, line), f"{kind}: {line!r}")

    def test_names_itself_for_whatis(self):
        for page in PAGES:
            with self.subTest(page=page):
                status, text, _ = man_text.Render(page)
                name = man_text.Sections(text)["NAME"].split()
                self.assertGreater(len(name), 2)
                self.assertEqual(name[1], "-")


if __name__ == "__main__":
    # Arguments: PAGE:SECTION,SECTION... for each page to check.
    for argument in sys.argv[1:]:
        path, sections = argument.rsplit(":", 1)
        PAGES[path] = sections.split(",")
    unittest.main(argv=sys.argv[:1])
