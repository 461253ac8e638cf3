// The harvest of a saved page: which links it yields, and how they are made absolute.
#include "search/harvest/harvest.h"
#include "search/harvest_fixture.h"
#include "web/page_download.h"
#include "web/url_tools.h"

#include <gtest/gtest.h>

namespace vestrel::test {
namespace {

class ExtractLinksTest : public ::testing::Test, public SessionFixture {
protected:
    // The harvest as a search runs it: the window's turn after every few megabytes, ended by
    // Stop.
    std::vector<std::string> Harvest(const std::string& page, const std::string& base) {
        return Texts(ExtractLinks(WriteFile("page.html", page), base, [this] {
            port.ProcessMessages();
            return !stop.Requested();
        }));
    }
    StopFlag stop;
};

struct JoinCase {
    std::string href; // the attribute as written in the page
    std::string base; // the engine's base address
    std::string entry;
};

// One page per table: every value is the only link of its own page.
TEST_F(ExtractLinksTest, JoinsEachKindOfValue) {
    const JoinCase cases[] = {
        // Absolute values stay as they are, whatever their scheme.
        {R"(href="http://a.y/p")", "http://h.x", "http://a.y/p"},
        {R"(href="HTTP://A.Y/")", "http://h.x", "HTTP://A.Y/"},
        {R"(href="https://a.y/p")", "http://h.x", "https://a.y/p"},
        {R"(href="mailto:x@a.y")", "http://h.x", "mailto:x@a.y"},
        {R"(href="svn+ssh-1.x:thing")", "http://h.x", "svn+ssh-1.x:thing"},
        // Protocol-relative: the engine's scheme in front.
        {R"(href="//a.y/p")", "http://h.x", "http://a.y/p"},
        {R"(href="//a.y/p")", "https://h.x", "https://a.y/p"},
        // Root-relative: the engine's base once, whatever its scheme.
        {R"(href="/d/p.html")", "http://h.x", "http://h.x/d/p.html"},
        {R"(href="/d/p.html")", "https://h.x", "https://h.x/d/p.html"},
        {R"(href="/d")", "http://127.0.0.1:8080", "http://127.0.0.1:8080/d"},
        // Anything else: base and "/".
        {R"(href="d/p.html")", "http://h.x", "http://h.x/d/p.html"},
        {R"(href="#top")", "http://h.x", "http://h.x/#top"},
        {R"(href="go.php?u=http://a.y")", "http://h.x", "http://h.x/go.php?u=http://a.y"},
        {R"(href="1a:b")", "http://h.x", "http://h.x/1a:b"},
        {R"(href="a b:c")", "http://h.x", "http://h.x/a b:c"},
        {R"(href=":x")", "http://h.x", "http://h.x/:x"},
        // Apostrophes around the value are set aside to classify it and kept around the result.
        {R"(href='https://a.y/p')", "http://h.x", "'https://a.y/p'"},
        {R"(href="%27http://a.y/p%27")", "http://h.x", "%27http://a.y/p%27"},
        {R"(href='/d/p.html')", "http://h.x", "'http://h.x/d/p.html'"},
        {R"(href='//a.y/p')", "https://h.x", "'https://a.y/p'"},
        {R"(href='d')", "http://h.x", "'http://h.x/d'"},
        {R"(href="%27/d")", "http://h.x", "%27http://h.x/d"},
        {R"(href="/d'")", "http://h.x", "http://h.x/d'"},
        {R"(href="/d/it's")", "http://h.x", "http://h.x/d/it's"},
        {R"(href="''https://a.y/")", "http://h.x", "'http://h.x/'https://a.y/"},
        // Character references are decoded before joining.
        {R"(href="/url?q=https://a.y/&amp;sa=U")", "http://h.x",
         "http://h.x/url?q=https://a.y/&sa=U"},
        {R"(href="https://a.y/?a=1&amp;b=2&lt;3")", "http://h.x", "https://a.y/?a=1&b=2<3"},
        {R"(href="&#104;ttps://a.y/")", "http://h.x", "https://a.y/"},
        {R"(href="&#39;/d&#39;")", "http://h.x", "'http://h.x/d'"},
        {R"(href="/a&nbsp;b")", "http://h.x", "http://h.x/a b"},
        // Blanks around the value are dropped before it is classified, also inside apostrophes.
        {R"(href=" http://a.y/p ")", "http://h.x", "http://a.y/p"},
        {R"(href="  /d/p.html  ")", "http://h.x", "http://h.x/d/p.html"},
        {R"(href=" //a.y/p")", "https://h.x", "https://a.y/p"},
        {R"(href="' https://a.y/p '")", "http://h.x", "'https://a.y/p'"},
        {R"(href="%27 /d %27")", "http://h.x", "%27http://h.x/d%27"},
        {R"(href="&#32;/d&nbsp;")", "http://h.x", "http://h.x/d"},
        // Tab, CR and LF are dropped wherever they stand, as a browser drops them; other
        // control bytes and DEL are escaped. No entry holds a control byte.
        {R"(href="/a&#13;&#10;b")", "http://h.x", "http://h.x/ab"},
        {R"(href="/a&#9;b&#x0A;")", "http://h.x", "http://h.x/ab"},
        {"href=\"/a\tb\"", "http://h.x", "http://h.x/ab"},
        {R"(href="ht&#10;tps://a.y/")", "http://h.x", "https://a.y/"},
        {R"(href="&#10;https://a.y/&#13;")", "http://h.x", "https://a.y/"},
        {R"(href="/a&#1;b&#127;c&#0;")", "http://h.x", "http://h.x/a%01b%7Fc"},
        {"href=\"/a\x01\x7F\"", "http://h.x", "http://h.x/a%01%7F"},
        // Escapes are left for admission to judge.
        {R"(href="/l/?u=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2")", "http://h.x",
         "http://h.x/l/?u=http%3A%2F%2Fa.y%2Fp%3Fa%3D1%26b%3D2"},
        {R"(href="/wiki/C++")", "http://h.x", "http://h.x/wiki/C++"},
        {R"(href="/a%0D%0Ab%20c")", "http://h.x", "http://h.x/a%0D%0Ab%20c"},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.href + " on " + c.base);
        EXPECT_EQ(Harvest("<p><a " + c.href + " class=r>t</a></p>", c.base),
                  std::vector<std::string>{c.entry});
    }
}

struct PageCase {
    const char* what;
    std::string page;
    std::vector<std::string> entries;
};

TEST_F(ExtractLinksTest, OneEntryPerATag) {
    const PageCase cases[] = {
        {"no A tags", "<html><p>text</p><link href=/x></html>", {}},
        {"an empty page", "", {}},
        {"closing tags and other A-names do not count",
         "<a href=/1>x</a><abbr href=/2><area href=/3><A HREF=/4>",
         {"http://h.x/1", "http://h.x/4"}},
        {"a first tag without HREF gives an empty entry, a later one repeats",
         "<a name=top><a><a href=/1><a id=2><a class=x><a href=/3>",
         {"", "", "http://h.x/1", "http://h.x/1", "http://h.x/1", "http://h.x/3"}},
        {"an empty HREF adds nothing and the page goes on",
         "<a href=/1><a href=/2><a href=\"\"><a href=/4><a href=''>",
         {"http://h.x/1", "http://h.x/2", "http://h.x/4"}},
        {"quotes around nothing, blanks or control bytes are empty too",
         "<a href=/1><a href=\"''\"><a href=%27%27><a href=\"' '\"><a href=\"  \">"
         "<a href=\"&#9;&#10;\"><a href=\"'\"><a href=%27><a>",
         {"http://h.x/1", "http://h.x/1"}},
        {"after an empty HREF a tag without one repeats the last link",
         "<a href=/1><a href=\"\"><a title=t>",
         {"http://h.x/1", "http://h.x/1"}},
        {"an empty HREF first: later bare tags are still empty",
         "<a href=\"\"><a><a href=/2>",
         {"", "http://h.x/2"}},
        {"the key matches in any case, a longer key does not",
         "<a HrEf=/1><a hrefx=/2><a data-href=/3><a xhref=/4>",
         {"http://h.x/1", "http://h.x/1", "http://h.x/1", "http://h.x/1"}},
        {"two HREFs give one entry, from the last",
         "<a href=/1 href=/2><a>",
         {"http://h.x/2", "http://h.x/2"}},
        {"a tag over several lines: a line break separates attributes like a blank",
         "<a href=/0><a href=\"/one\"\nclass=\"r\">one</a>\r\n<a class=\"r\"\r\nhref=\"/two\">"
         "<a\nhref=/three\n>\n<a\r\n\r\nid=x><a\nhref\n=\n/four>",
         {"http://h.x/0", "http://h.x/one", "http://h.x/two", "http://h.x/three",
          "http://h.x/three"}},
        {"a quoted value over several lines joins its lines with nothing",
         "<a href=\"http://a.y/lo\nng/pa\r\nth\"\nclass=r><a href=\"/x\r\n\">",
         {"http://a.y/long/path", "http://h.x/x"}},
        {"a value's closing quote ends the attribute without a blank behind it",
         "<a href=\"/x\"target=\"_blank\"><a class=\"r\"href=\"/y\"><a href=\"\"title=\"t\">"
         "<a href=\"/z\"href=\"/w\">",
         {"http://h.x/x", "http://h.x/y", "http://h.x/w"}},
        {"links on several lines, in page order",
         "<ul>\r\n<li><a href=\"https://a.y/1\">one</a>\n<li><a href=/2\n>two</a>\r<li><a "
         "href=//b.z/3>",
         {"https://a.y/1", "http://h.x/2", "http://b.z/3"}},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Harvest(c.page, "http://h.x"), c.entries);
    }
}

// A page of a few pump intervals: one "A" tag per line.
std::string LongPage(size_t* tagCount = nullptr) {
    std::string page;
    size_t n = 0;
    for (; page.size() < 3 * HtmlParser::kPumpBytes; ++n) {
        page += "<a href=/" + std::to_string(n) + ">\n";
    }
    if (tagCount != nullptr) {
        *tagCount = n;
    }
    return page;
}

TEST_F(ExtractLinksTest, ALongPageLetsTheWindowProcessMessages) {
    size_t tags = 0;
    const std::string page = LongPage(&tags);
    const std::vector<std::string> links = Harvest(page, "http://h.x");
    EXPECT_EQ(links.size(), tags);
    EXPECT_EQ(links.back(), "http://h.x/" + std::to_string(tags - 1));
    EXPECT_GE(port.CountOf(PortCall::ProcessMessages), 2u);
    // A short page is harvested in one go.
    port.ClearCalls();
    Harvest("<a href=/1>", "http://h.x");
    EXPECT_EQ(port.CountOf(PortCall::ProcessMessages), 0u);
}

TEST_F(ExtractLinksTest, StopDuringAHarvestEndsItWithTheLinksReadSoFar) {
    size_t tags = 0;
    const std::string page = LongPage(&tags);
    port.OnProcessMessages(1, [&] { stop.Request(); });
    const std::vector<std::string> links = Harvest(page, "http://h.x");
    ASSERT_FALSE(links.empty());
    EXPECT_LT(links.size(), tags / 2);
    for (size_t n = 0; n < links.size(); ++n) {
        EXPECT_EQ(links[n], "http://h.x/" + std::to_string(n));
    }
    // The next harvest starts afresh.
    stop.Clear();
    EXPECT_EQ(Harvest("<a href=/x>", "http://h.x"), std::vector<std::string>{"http://h.x/x"});
}

TEST_F(ExtractLinksTest, EachPageReplacesTheLastOnesElements) {
    Harvest("<a href=/1><a href=/2>", "http://h.x");
    EXPECT_EQ(Harvest("<a href=/3>", "http://h.x"), std::vector<std::string>{"http://h.x/3"});
}

TEST_F(ExtractLinksTest, MissingPageIsAnError) {
    EXPECT_THROW(ExtractLinks(dir.File("none.html"), "http://h.x", {}), FileOpenError);
}

struct SafeNameCase {
    std::string path;
    std::string safe;
};

TEST(SafeFileNameTest, RemovesForbiddenCharactersFromTheNameOnly) {
    const SafeNameCase cases[] = {
        {"/out/a?b*c.html", "/out/abc.html"},
        {"x\\y.html", "xy.html"},
        {"C:x.html", "Cx.html"},
        {"/my docs/r%20 e.html", "/my docs/r20 e.html"},
        {"/out/?*:<>|\"", "/out/"},
        {"/a?b:c/d?e", "/a?b:c/de"},
        {"plain.name", "plain.name"},
        {"", ""},
        {"/", "/"},
        {"/out/;=@[]^_` .09AZaz", "/out/;=@[]^_` .09AZaz"},
        {"/out/a\x1f"
         "b\x1e"
         "c",
         "/out/ab\x1e"
         "c"},
        {"/out/\xe4\x80\x7f{}~!#$%&'()+,-x", "/out/x"},
    };
    for (const SafeNameCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(SafeFileName(c.path), c.safe);
    }
}

// 153 forbidden codes; "/" among them is the separator here and never inside a name part.
TEST(SafeFileNameTest, RemovesExactly152CodesBesidesTheSeparator) {
    int removed = 0;
    for (int code = 1; code < 256; ++code) {
        if (code == '/') {
            continue;
        }
        const std::string name(1, static_cast<char>(code));
        if (SafeFileName(name).empty()) {
            ++removed;
        }
    }
    EXPECT_EQ(removed, 152);
    EXPECT_EQ(SafeFileName(std::string("a\0b", 3)), std::string("a\0b", 3));
}

// What a harvested entry becomes once admitted: decoded, one apostrophe off each end.
TEST_F(ExtractLinksTest, QuotedEntriesAreAdmittedWithoutTheirQuotes) {
    const std::vector<std::string> entries =
        Harvest("<a href='https://a.y/p'><a href=%27http://a.y/q%27><a href='/d/p.html'>"
                "<a href=\"http://h.x/'/d'\">",
                "http://127.0.0.1:1");
    std::vector<std::string> urls;
    for (const std::string& entry : entries) {
        urls.push_back(AdmittedAddress(entry));
    }
    EXPECT_EQ(urls, (std::vector<std::string>{"https://a.y/p", "http://a.y/q",
                                              "http://127.0.0.1:1/d/p.html", "http://h.x/'/d"}));
}

} // namespace
} // namespace vestrel::test
