// "Results only" and "Learn results" from the window, against the local test server: the check
// box filters a search by the engines' rules and is kept in the settings; the learn dialog
// proposes a rule from the ticked links of the selected row's page and saves it on OK.
#include "engines/result_profiles.h"
#include "gui/search/learn_results_dialog.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "gui/window/result_view.h"
#include "search/harvest/harvest.h"
#include "support/child_process.h"
#include "support/dialog_driver.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTreeWidget>
#include <algorithm>
#include <fstream>

using namespace vestrel;
using namespace vestrel::test;

// Each test writes its engines, exclusions and sometimes rules into a ProgramFolder of its own and
// compares what follows: the rows, the requests that reached the server, the status text or the
// saved rules. The exception is learnShowsWhatEachLinkSaysAndWhatTheRuleKeeps, which builds the
// dialog directly from a page held in memory. The server is shared by all tests, so anything one
// of them leaves in it or in the settings has to be reset in init.
class ResultsOnlyWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test. Without it a box ticked or a page number saved by one
    // test would be the starting state of the next, and old requests would be counted in its
    // comparisons.
    void init() {
        ClearSettings();
        server_.ClearRequests();
        server_.Get("/serp", TestServer::Text(kPage));
        // The second link sits in a class r just like the results of /serp, so an engine without a
        // rule that still lists both links shows that rules go by engine and not by markup.
        server_.Get("/bare",
                    TestServer::Text("<a href=/x1>x1</a><p class=r><a href=/x2>x</a></p>"));
        // The page is built from the phrase asked for: q=fox gives /fox/1 to /fox/4 and q=owl
        // gives /owl/1 to /owl/4, under the same markup.
        server_.Get("/wiki", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(WikiPage(request.get_param_value("q")), "text/html");
        });
        // Result page p of an engine that leads on to page p + 1.
        server_.Get("/paged", [](const httplib::Request& request, httplib::Response& response) {
            // The first request carries no p and counts as page 1; later ones come from the link
            // below, which sets it.
            const int page = request.has_param("p") ? std::stoi(request.get_param_value("p")) : 1;
            const std::string p = std::to_string(page);
            // Page 1 lists /p1-1 and /p1-2 and leads to /paged?q=fox&p=2. There is no last page,
            // so a search ends only at the number of pages it was told to read. The phrase in the
            // link is fixed, which ties this engine to searches for fox.
            response.set_content("<ol><li class=r><a href=/p" + p +
                                     "-1>1</a></li><li class=r>"
                                     "<a href=/p" +
                                     p +
                                     "-2>2</a></li></ol><a class=fwd "
                                     "href=\"/paged?q=fox&p=" +
                                     std::to_string(page + 1) + "\">Next</a>",
                                 "text/html");
        });
    }

    void resultsOnlyListsWhatTheRuleKeepsAndNamesEnginesWithoutOne();
    void theBoxIsKeptInTheSettings();
    void learnResultsSavesTheProposedRule();
    void learnNeedsTwoTickedLinks();
    void learnWithoutAKeptPageSaysSo();
    void resultPagesAreReadAndKeptInTheSettings();
    void learnTheNextPageLinkBesideTheResults();
    void learnShowsWhatEachLinkSaysAndWhatTheRuleKeeps();
    void learnResultsAndTheCommandLineLearnTheSameRule();

private:
    // A result page of four results for the phrase, each with a line of its size and date that
    // is no part of its snippet, among the engine's own links.
    static std::string WikiPage(const std::string& phrase) {
        // Four different texts, one for each turn of the loop below; its bound of 4 must not
        // exceed their number.
        static const char* const kTexts[] = {"lives on every continent but one",
                                             "is a small animal of the Sahara",
                                             "turns white in the winter", "hunts at night"};
        // These two links and the one to /About stand outside the result list, so a rule for the
        // results has something to leave out.
        std::string page = "<div class=nav><a href=/Main>Main page</a><a href=/Random>Random "
                           "article</a></div><ul class=results>";
        // With k = 0 and the phrase fox, the link is /fox/1, the text "The fox lives on every
        // continent but one" and the data line "1 KB (134 words) - 10:31, 1 March 2018". The data
        // sits inside the result's own block, so a rule has to exclude it by its class.
        for (int k = 0; k < 4; ++k) {
            const std::string n = std::to_string(k + 1);
            page += "<li class=result><div class=heading><a href=\"/" + phrase + "/" + n +
                    "\" title=x>" + phrase + " " + n + "</a></div><div class=text>The " + phrase +
                    " " + kTexts[k] + "</div><div class=data>" + n + " KB (" + n +
                    "34 words) - 10:3" + n + ", " + n + " March 2018</div></li>";
        }
        return page + "</ul><a href=/About>About</a>";
    }

    // Five links, three of them results. Their order matters: learnNeedsTwoTickedLinks finds /r2
    // by its position, index 2 after /settings and /r1.
    static constexpr const char* kPage = "<div class=nav><a href=/settings>s</a></div>"
                                         "<ol><li class=r><a href=/r1>1</a></li>"
                                         "<li class=r><a href=/r2>2</a></li>"
                                         "<li class=r><a href=/r3>3</a></li></ol>"
                                         "<a href=/about>about</a>";

    // Reads the core's list and not the view, so the order is the list's own whatever the view
    // sorts or hides.
    std::vector<std::string> Rows(const WindowUnderTest& w) const {
        std::vector<std::string> urls;
        const ResultList& rows = w.window->Core().Rows();
        for (size_t i = 0; i < rows.Count(); ++i) {
            urls.push_back(rows.At(i).Url);
        }
        return urls;
    }
    // The order of the paths is kept, so a comparison with Rows checks the order of the rows too.
    std::vector<std::string> Urls(const std::vector<std::string>& paths) const {
        std::vector<std::string> urls;
        for (const std::string& path : paths) {
            urls.push_back(server_.Url(path));
        }
        return urls;
    }
    // Sorted because the order in which links are checked is not what the tests are about. Repeats
    // stay in, so a link asked for twice would fail the comparison.
    std::vector<std::string> Probed() const {
        std::vector<std::string> heads = Requested(server_, "HEAD");
        std::sort(heads.begin(), heads.end());
        return heads;
    }
    // Callers read the rows and the status text as soon as this returns.
    void Search(WindowUnderTest& w, const QString& phrase = "fox") {
        w.Find<QLineEdit>("txtKeywords")->setText(phrase);
        Click(w, "btnGo");
    }
    // The position in the list, or -1 if the address is not there. Callers pass it to selectRow as
    // a row of the view, which holds only while the view is neither sorted nor filtered.
    int RowOf(const WindowUnderTest& w, const std::string& path) const {
        const std::vector<std::string> rows = Rows(w);
        const auto found = std::find(rows.begin(), rows.end(), server_.Url(path));
        return found == rows.end() ? -1 : int(found - rows.begin());
    }
    // The address must match in full and occur once, or the check fails. A failed QCOMPARE leaves
    // only this helper, not the test that called it. The address is looked up in one column, but
    // the tick belongs to the text column.
    static void Tick(TfrmLearnResults& dialog, const QString& address) {
        const QList<QTreeWidgetItem*> items =
            dialog.lbLinks->findItems(address, Qt::MatchExactly, TfrmLearnResults::kAddressColumn);
        QCOMPARE(items.size(), 1);
        items.front()->setCheckState(TfrmLearnResults::kTextColumn, Qt::Checked);
    }
    // The addresses a list of links shows, in its order.
    static QStringList Texts(const QTreeWidget& list) {
        QStringList texts;
        // Items hidden by a filter are counted as well.
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            texts << list.topLevelItem(i)->text(TfrmLearnResults::kAddressColumn);
        }
        return texts;
    }
    QStringList QUrls(const std::vector<std::string>& paths) const {
        QStringList urls;
        for (const std::string& url : Urls(paths)) {
            urls << QString::fromStdString(url);
        }
        return urls;
    }

    // Requests pile up over the searches of a test, so one that compares them after a second
    // search clears them in between.
    TestServer server_;
};

void ResultsOnlyWindowTest::resultsOnlyListsWhatTheRuleKeepsAndNamesEnginesWithoutOne() {
    const ProgramFolder folder;
    folder.WriteEngines(
        {EngineLine(server_, "Ruled", "/serp"), EngineLine(server_, "Bare", "/bare")});
    folder.WriteExclusions({});
    // Only Ruled gets a rule; Bare is left without one so that the status text has an engine to
    // name.
    folder.WriteFile("profiles.lst", {"Ruled,.r"});
    WindowUnderTest w(folder);
    w.Start();
    auto* box = w.Find<QCheckBox>("chkResultsOnly");
    QVERIFY(box != nullptr);
    QVERIFY(!box->isChecked());

    box->setChecked(true);
    Search(w);
    // The rule cuts Ruled from five links to three, without /settings and /about, while Bare keeps
    // both of its links: 3 + 2 = 5 rows.
    QCOMPARE(Rows(w), Urls({"/r1", "/r2", "/r3", "/x1", "/x2"}));
    // The links the rule dropped were never asked for.
    QCOMPARE(Probed(), (std::vector<std::string>{"/r1", "/r2", "/r3", "/x1", "/x2"}));
    QCOMPARE(w.window->StatusText(),
             QString("Completed Search (no result rule, every link listed: Bare)"));

    server_.ClearRequests();
    // The rule is still in profiles.lst but no longer applies: 5 + 2 = 7 rows, and the status text
    // has no reason to name Bare.
    box->setChecked(false);
    Search(w);
    QCOMPARE(Rows(w), Urls({"/settings", "/r1", "/r2", "/r3", "/about", "/x1", "/x2"}));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

void ResultsOnlyWindowTest::theBoxIsKeptInTheSettings() {
    const ProgramFolder folder;
    folder.WriteEngines({});
    folder.WriteExclusions({});
    {
        // The block ends the first window before the second one starts, so the tick can reach the
        // second only through the settings.
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        w.Find<QCheckBox>("chkResultsOnly")->setChecked(true);
        w.window->close();
    }
    // The value is stored as text with a capital T; the comparison is case-sensitive, so "true"
    // would fail.
    QCOMPARE(QSettings("Brannock", "Vestrel").value("Vestrel/chkResultsOnly_Checked").toString(),
             QString("True"));
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QVERIFY(again.Find<QCheckBox>("chkResultsOnly")->isChecked());
}

void ResultsOnlyWindowTest::learnResultsSavesTheProposedRule() {
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Ruled", "/serp")});
    folder.WriteExclusions({});
    // A rule of another engine is there beforehand, to show that saving adds to the file and keeps
    // what it held.
    folder.WriteFile("profiles.lst", {"Other,a.x"});
    WindowUnderTest w(folder);
    w.Start();
    Search(w);
    w.Find<ResultView>("lvResults")->selectRow(RowOf(w, "/r1"));

    QString rule;
    QStringList kept;
    // The answer has to be set up before btnLearn is clicked, since the click opens a modal dialog
    // and the code after it waits until that is closed. The lambda runs meanwhile and writes to
    // rule and kept, which therefore live outside it.
    auto answered =
        AnswerNextModal<TfrmLearnResults>(w.window.get(), [&](TfrmLearnResults& dialog) {
            // The selected row starts ticked; one more makes a proposal.
            QVERIFY(!dialog.btnOK->isEnabled());
            // /r1 and /r3 are ticked now. The rule drawn from them also keeps /r2, which nobody
            // ticked.
            Tick(dialog, QString::fromStdString(server_.Url("/r3")));
            rule = dialog.txtRule->text();
            kept = Texts(*dialog.lbKept);
            QVERIFY(dialog.btnOK->isEnabled());
            dialog.btnOK->click();
        });
    Click(w, "btnLearn");
    // If the dialog never opened, none of the checks in the lambda would have run, and this is
    // what tells.
    QVERIFY(*answered);
    QCOMPARE(rule, QString(".r"));
    QCOMPARE(kept, QUrls({"/r1", "/r2", "/r3"}));
    // The box showed .r alone; the saved line also has the block part, and the entry of Other
    // comes first, unchanged.
    QCOMPARE(ReadProfiles(folder.File("profiles.lst")),
             (std::vector<EngineProfile>{{"Other", "a.x"}, {"Ruled", ".r ; block .r"}}));
    QCOMPARE(w.window->StatusText(), QString("Result rule of Ruled: .r ; block .r"));

    // The next search under "Results only" uses it.
    server_.ClearRequests();
    // The same window is used on purpose: the new rule has to take effect without a restart.
    w.Find<QCheckBox>("chkResultsOnly")->setChecked(true);
    Search(w);
    QCOMPARE(Rows(w), Urls({"/r1", "/r2", "/r3"}));
    QCOMPARE(w.window->StatusText(), QString("Completed Search"));
}

// One tick is too little to draw a rule from. The selected row supplies that one tick, and the
// dialog is cancelled without a second.
void ResultsOnlyWindowTest::learnNeedsTwoTickedLinks() {
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Ruled", "/serp")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    Search(w);
    w.Find<ResultView>("lvResults")->selectRow(RowOf(w, "/r2"));
    QStringList links;
    auto answered =
        AnswerNextModal<TfrmLearnResults>(w.window.get(), [&](TfrmLearnResults& dialog) {
            links = Texts(*dialog.lbLinks);
            // Index 2 is /r2, the selected row, as the list of links below shows.
            QCOMPARE(dialog.lbLinks->topLevelItem(2)->checkState(TfrmLearnResults::kTextColumn),
                     Qt::Checked);
            QVERIFY(dialog.txtRule->text().isEmpty());
            QVERIFY(!dialog.btnOK->isEnabled());
            dialog.btnCancel->click();
        });
    Click(w, "btnLearn");
    QVERIFY(*answered);
    QCOMPARE(links, QUrls({"/settings", "/r1", "/r2", "/r3", "/about"}));
    // This test wrote no profiles.lst, so an empty result means that cancelling saved nothing.
    QVERIFY(ReadProfiles(folder.File("profiles.lst")).empty());
}

// Two ways to be turned down: with no row selected the status text says what to do, and with a row
// whose page was not kept a message names the engine and phrase.
void ResultsOnlyWindowTest::learnWithoutAKeptPageSaysSo() {
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Ruled", "/serp")});
    folder.WriteExclusions({});
    WindowUnderTest w(folder);
    w.Start();
    Click(w, "btnLearn");
    QCOMPARE(w.window->StatusText(),
             QString("Select a row of the engine and phrase to learn from"));

    Search(w);
    // The search kept its one page, under its engine and phrase.
    QCOMPARE(w.window->Core().KeptPages().size(), size_t(1));
    QVERIFY(w.window->Core().KeptPages().Find("Ruled", "fox") != nullptr);
    // Engine and address are those of a row the search did list; only the phrase differs. Kept
    // pages are found by engine and phrase together, so this row has none.
    w.window->Core().Rows().Append(ResultRow{"Ruled", "owl", server_.Url("/r1"), "Pending", 0});
    // The appended row is the last one, hence the count less one.
    w.Find<ResultView>("lvResults")->selectRow(int(w.window->Core().Rows().Count()) - 1);
    Click(w, "btnLearn");
    const std::vector<DialogCall> messages = w.script.Of("message");
    QCOMPARE(messages.size(), size_t(1));
    QCOMPARE(messages.front().text,
             QString("The last search kept no page of Ruled for \"owl\" to learn from."));
}

// A rule learned in the window from a search of two phrases, and one learned on the command line
// from the same two pages (the other as --other-page), are the same line: the rule and its block,
// with the line of data the block leaves out.
void ResultsOnlyWindowTest::learnResultsAndTheCommandLineLearnTheSameRule() {
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Wiki", "/wiki")});
    folder.WriteExclusions({});
    const std::string phrases = folder.WriteFile("phrases.txt", {"fox", "owl"});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QSpinBox>("sePause")->setValue(0);
    w.Find<QCheckBox>("chkMulti")->setChecked(true);
    w.Find<FileNameEdit>("feFilename")->setText(QString::fromStdString(phrases));
    Click(w, "btnGo");
    // One page for each phrase. The ticks below are on the fox page only; the owl page is the one
    // the command line is given as --other-page.
    QCOMPARE(w.window->Core().KeptPages().size(), size_t(2));
    w.Find<ResultView>("lvResults")->selectRow(RowOf(w, "/fox/1"));
    auto answered =
        AnswerNextModal<TfrmLearnResults>(w.window.get(), [&](TfrmLearnResults& dialog) {
            Tick(dialog, QString::fromStdString(server_.Url("/fox/2")));
            dialog.btnOK->click();
        });
    Click(w, "btnLearn");
    QVERIFY(*answered);
    const std::vector<EngineProfile> learned = ReadProfiles(folder.File("profiles.lst"));
    QCOMPARE(learned.size(), size_t(1));
    // The heading class is on the element around each link, the block is the whole list item, and
    // !.data takes the line of size and date out of it.
    QCOMPARE(learned.front().Rule, std::string(".heading ; block .result !.data"));

    // The pages as the server gave them.
    std::ofstream(folder.File("fox.html"), std::ios::binary) << WikiPage("fox");
    std::ofstream(folder.File("owl.html"), std::ios::binary) << WikiPage("owl");
    const ProcessOutcome run =
        RunProcess(VESTREL_CLI_PATH,
                   {"profile", "learn", "--engine", "Wiki", "--page", folder.File("fox.html"),
                    "--base", server_.Url("/wiki") + "?q=", "--result", server_.Url("/fox/1"),
                    "--result", server_.Url("/fox/2"), "--other-page", folder.File("owl.html"),
                    "--profiles", folder.File("cli.lst")});
    // Checked before the rule is read, so that a failed run reports its own error output and not
    // just a missing rule.
    QVERIFY2(run.exitCode == 0, run.err.c_str());
    QCOMPARE(ReadProfiles(folder.File("cli.lst")), learned);
}

int main(int argc, char* argv[]) {
    return RunGuiTest<ResultsOnlyWindowTest>(argc, argv);
}

void ResultsOnlyWindowTest::resultPagesAreReadAndKeptInTheSettings() {
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Paged", "/paged")});
    // Keeps the links to further pages out of the rows; they are still followed, as the six rows
    // from three pages show.
    folder.WriteExclusions({"/paged"});
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        w.Find<QSpinBox>("sePages")->setValue(3);
        Search(w);
        // Three pages of two links each, in page order.
        QCOMPARE(Rows(w), Urls({"/p1-1", "/p1-2", "/p2-1", "/p2-2", "/p3-1", "/p3-2"}));
        // Every page offers a next one, so exactly three page requests show that the search stops
        // at the number set.
        QCOMPARE(Requested(server_, "GET").size(), size_t(3));
        std::vector<int> pages;
        // Each page read has an outcome of its own, numbered from 1.
        for (const EngineOutcome& outcome : w.window->Core().LastRun().Outcomes()) {
            pages.push_back(outcome.Page);
        }
        QCOMPARE(pages, (std::vector<int>{1, 2, 3}));
        QCOMPARE(w.window->StatusText(), QString("Completed Search"));
        w.window->close();
    }
    QCOMPARE(QSettings("Brannock", "Vestrel").value("Vestrel/sePages_Value").toString(),
             QString("3"));
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QCOMPARE(again.Find<QSpinBox>("sePages")->value(), 3);
    // The box and the core's setting are checked apart, since a restored box alone would not make
    // a search read three pages.
    QCOMPARE(again.window->Core().Settings().ResultPages, 3);
}

void ResultsOnlyWindowTest::learnTheNextPageLinkBesideTheResults() {
    const ProgramFolder folder;
    folder.WriteEngines({EngineLine(server_, "Paged", "/paged")});
    folder.WriteExclusions({"/paged"});
    WindowUnderTest w(folder);
    w.Start();
    Search(w);
    w.Find<ResultView>("lvResults")->selectRow(RowOf(w, "/p1-1"));
    QString next;
    auto answered =
        AnswerNextModal<TfrmLearnResults>(w.window.get(), [&](TfrmLearnResults& dialog) {
            Tick(dialog, QString::fromStdString(server_.Url("/p1-2")));
            // The next link is no row (the list excludes it) but is a link of the page.
            const QList<QTreeWidgetItem*> items =
                dialog.lbLinks->findItems(QString::fromStdString(server_.Url("/paged?q=fox&p=2")),
                                          Qt::MatchExactly, TfrmLearnResults::kAddressColumn);
            QCOMPARE(items.size(), 1);
            // The next link is made the current item and not ticked: a tick would count it among
            // the results the rule is drawn from.
            dialog.lbLinks->setCurrentItem(items.front());
            dialog.btnNextPage->click();
            next = dialog.txtNext->text();
            dialog.btnOK->click();
        });
    Click(w, "btnLearn");
    QVERIFY(*answered);
    QCOMPARE(next, QString("next a.fwd"));
    // The rule, its block and the next link share one line of the file, parted by semicolons.
    QCOMPARE(ReadProfiles(folder.File("profiles.lst")),
             (std::vector<EngineProfile>{{"Paged", ".r ; block .r ; next a.fwd"}}));
    QCOMPARE(w.window->StatusText(), QString("Result rule of Paged: .r ; block .r ; next a.fwd"));
}

// What each link says beside its address, in page order; the filter; the kept links marked
// among the others and listed together; and why ticked links that share nothing make no rule.
void ResultsOnlyWindowTest::learnShowsWhatEachLinkSaysAndWhatTheRuleKeeps() {
    KeptPage page;
    page.Engine = "Eng";
    page.Phrase = "fox";
    // The links are returned and what surrounds each one is written through the last argument.
    // Seven anchors give six links: the two to /r2 become one, and its text comes from the second
    // because the first holds only an image.
    page.Links = HarvestPage("<nav><a href=/settings>Settings</a></nav><ol>"
                             "<li class=r><h3><a href=/r1>Red fox</a></h3>"
                             "<a href=/cache1>Cached</a></li>"
                             "<li class=r><h3><a href=/r2><img src=x.png></a>"
                             "<a href=/r2>Arctic fox</a></h3></li>"
                             "<li class=r><h3><a href=/r3>Fennec</a></h3></li></ol>"
                             "<footer><a href=/about>About us</a></footer>",
                             "http://e.example", &page.Contexts);
    const ProgramFolder folder;
    // The address in the third argument starts ticked, as the selected row does in the window;
    // that is why a single Tick below is enough for a rule.
    TfrmLearnResults dialog(page, {}, {"http://e.example/r1"}, folder.File("profiles.lst"),
                            DialogReporter());
    const auto column = [&dialog](int c) {
        QStringList texts;
        for (int i = 0; i < dialog.lbLinks->topLevelItemCount(); ++i) {
            texts << dialog.lbLinks->topLevelItem(i)->text(c);
        }
        return texts;
    };
    QCOMPARE(column(TfrmLearnResults::kTextColumn),
             (QStringList{"Settings", "Red fox", "Cached", "Arctic fox", "Fennec", "About us"}));
    QCOMPARE(
        column(TfrmLearnResults::kAddressColumn),
        (QStringList{"http://e.example/settings", "http://e.example/r1", "http://e.example/cache1",
                     "http://e.example/r2", "http://e.example/r3", "http://e.example/about"}));
    QVERIFY(!dialog.btnOK->isEnabled());

    Tick(dialog, "http://e.example/r2");
    QVERIFY(dialog.btnOK->isEnabled());
    // /r3 is kept though it was not ticked, as it sits in a heading like the other two. /cache1
    // shares the list item of /r1 but stands outside the heading, so it is not kept.
    QCOMPARE(column(TfrmLearnResults::kKeptColumn),
             (QStringList{"", "kept", "", "kept", "kept", ""}));
    QCOMPARE(Texts(*dialog.lbKept),
             (QStringList{"http://e.example/r1", "http://e.example/r2", "http://e.example/r3"}));
    QCOMPARE(dialog.lbKept->topLevelItem(1)->text(TfrmLearnResults::kTextColumn),
             QString("Arctic fox"));
    QCOMPARE(dialog.lblCount->text(), QString("2 ticked, 3 of 6 links kept"));

    // The filter looks at what links say and at their addresses; ticks stay as they were.
    dialog.txtLinkFilter->setText("FOX");
    QStringList shown;
    for (int i = 0; i < dialog.lbLinks->topLevelItemCount(); ++i) {
        if (!dialog.lbLinks->topLevelItem(i)->isHidden()) {
            shown << dialog.lbLinks->topLevelItem(i)->text(TfrmLearnResults::kTextColumn);
        }
    }
    QCOMPARE(shown, (QStringList{"Red fox", "Arctic fox"}));
    dialog.txtLinkFilter->setText("about");
    // Index 5 is the footer's link and index 1 is /r1.
    QVERIFY(!dialog.lbLinks->topLevelItem(5)->isHidden());
    QVERIFY(dialog.lbLinks->topLevelItem(1)->isHidden());
    dialog.txtLinkFilter->clear();
    QVERIFY(!dialog.lbLinks->topLevelItem(1)->isHidden());

    // A result and the footer's link share nothing a rule could name.
    dialog.lbLinks->topLevelItem(3)->setCheckState(TfrmLearnResults::kTextColumn, Qt::Unchecked);
    Tick(dialog, "http://e.example/about");
    QVERIFY(dialog.txtRule->text().isEmpty());
    QVERIFY(!dialog.btnOK->isEnabled());
    // The count gives way to the reason, so the user learns why OK is disabled.
    QCOMPARE(dialog.lblCount->text(), "2 ticked: " + QString(kNothingShared));
}

#include "results_only_gui_test.moc"
