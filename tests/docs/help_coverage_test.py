"""Every command and option vestrel-cli knows, read from its own --help of every command, is
documented in docs/cli.md and in the manual page, in the section of its command: a new option
that is not written up fails here."""
import re
import subprocess
import sys
import unittest

import man_text

CLI = DOC = MAN = None


def Help(path):
    done = subprocess.run([CLI, *path, "--help"], capture_output=True, text=True, check=True)
    return done.stdout


def Listed(help_text, heading):
    """The lines of one part of a help text ("Options:", "Subcommands:")."""
    part = re.search(rf"^{heading}:\n(.*?)(?:\n\n|\Z)", help_text, re.S | re.M)
    return part.group(1).splitlines() if part else []


def Options(help_text):
    """Each option as (short, long): ("-o", "--output"), (None, "--pages")."""
    found = []
    for line in Listed(help_text, "Options"):
        match = re.match(r"^  (?:(-[A-Za-z]),)?(--[a-z][a-z0-9-]*)", line)
        if match:
            found.append((match.group(1), match.group(2)))
    return found


def Commands(path=()):
    """Every command path the program knows, from the top ((),) down, each with its help."""
    help_text = Help(path)
    found = [(tuple(path), help_text)]
    for line in Listed(help_text, "Subcommands"):
        match = re.match(r"^  ([a-z][a-z-]*)\s", line)
        if match:
            found += Commands((*path, match.group(1)))
    return found


def Names(text, words):
    """Whether the text holds the words as a whole, not as part of a longer name."""
    return re.search(rf"(?<![\w-]){re.escape(words)}(?![\w-])", text) is not None


def DocSections(markdown):
    """Each heading of the Markdown page, as its first word (lower case) -> the text under it
    up to the next heading of any level."""
    sections = {}
    title = None
    for line in markdown.splitlines():
        heading = re.match(r"^#+ +(\S+)", line)
        if heading:
            title = heading.group(1).lower()
            sections.setdefault(title, "")
        elif title is not None:
            sections[title] += line + "\n"
    return sections


class HelpCoverageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.commands = Commands()
        with open(DOC, encoding="utf-8") as f:
            cls.doc = f.read()
        cls.docSections = DocSections(cls.doc)
        status, text, warnings = man_text.Render(MAN, width=200)
        assert status == 0, warnings
        cls.man = text
        cls.manSections = {k.split()[0].lower(): v
                           for k, v in man_text.Sections(text).items() if k}

    def test_the_program_has_commands_and_options(self):
        # The reading of --help itself: were it to find nothing, nothing would be checked.
        self.assertIn(("search",), [path for path, _ in self.commands])
        self.assertIn(("engines", "import"), [path for path, _ in self.commands])
        self.assertIn((None, "--engine-pause"), Options(Help(("search",))))
        self.assertIn(("-o", "--output"), Options(Help(("search",))))

    def test_every_command_is_documented(self):
        for path, _ in self.commands[1:]:
            command = " ".join(path)
            with self.subTest(command=command):
                self.assertIn(f"`{command}", self.doc, "not in docs/cli.md")
                self.assertTrue(Names(self.man, command), "not in the manual page")
                # Each command of the top has a section of its own.
                self.assertIn(path[0], self.docSections)
                self.assertIn(path[0], self.manSections)

    def test_every_option_is_documented_with_its_command(self):
        for path, help_text in self.commands:
            # The options of every command are under "Options"; a command's own, under its name.
            section = path[0] if path else "options"
            for short, long in Options(help_text):
                if path and long == "--help":
                    continue  # every command has it; documented once with the options of all
                with self.subTest(command=" ".join(path), option=long):
                    doc = self.docSections.get(section, "")
                    man = self.manSections.get(section, "")
                    self.assertTrue(re.search(rf"`{re.escape(long)}(?![\w-])", doc),
                                    f"not in the section {section} of docs/cli.md")
                    self.assertTrue(Names(man, long), f"not in the section {section} of the manual")
                    if short:
                        self.assertIn(f"`{short}`, `{long}", doc, "short form")
                        self.assertTrue(Names(man, f"{short}, {long}"), "short form in the manual")


if __name__ == "__main__":
    # Arguments: the program, docs/cli.md, the built manual page.
    CLI, DOC, MAN = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
