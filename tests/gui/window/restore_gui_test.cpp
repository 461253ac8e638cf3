// The window after a run was cut short: started again, it offers to restore the rows found and
// go on, to restore them only, or to discard them; a run's journal lives as long as its rows are
// at risk and no longer.
#include "common/journal_file.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "session/journal_folder.h"
#include "session/run_journal.h"
#include "support/file_bytes.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace vestrel;
using namespace vestrel::test;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> Texts(const std::vector<ResultRow>& rows) {
    std::vector<std::string> texts;
    for (const ResultRow& row : rows) {
        texts.push_back(row.Caption + " | " + row.Phrase + " | " + row.Url + " | " + row.Status);
    }
    return texts;
}

// A row's details as a text, "-" for a row without.
std::string DetailText(const std::optional<ResultDetails>& d) {
    return d ? std::to_string(d->Rank) + " | " + std::to_string(d->Page) + " | " + d->Title +
                   " | " + FoundByText(d->FoundBy)
             : "-";
}

std::vector<std::string> DetailTexts(const ResultList& rows) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < rows.Count(); ++k) {
        texts.push_back(DetailText(rows.DetailsAt(k)));
    }
    return texts;
}

std::vector<std::string> DetailTexts(const RowDetails& details, size_t rows) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < rows; ++k) {
        texts.push_back(DetailText(k < details.size() ? details[k] : std::nullopt));
    }
    return texts;
}

} // namespace

class RestoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void goingOnListsTheRowsOfARunNeverCut();
    void restoringOnlyKeepsTheJournalUntilTheRowsAreSaved();
    void discardingRemovesTheJournal();
    void aRunThatEndsLeavesNoJournalAndOneStoppedKeepsItUntilSetAside();
    void aJournalAnotherWindowHoldsIsNotOffered();

private:
    // Searches the window's phrase file for three phrases on two engines, keeping the journal
    // as it stood when the rows first reached `atRows`, as a kill then would leave it.
    void SearchAndCut(size_t atRows);
    std::string Journal() const { return folder_->File("journals") + "/window-1.journal"; }
    void StartAgain();
    // A window on the program folder that asks without a pause between engine queries.
    std::unique_ptr<WindowUnderTest> NewWindow() const;
    // Starts the window and sets its Search page to the phrase file.
    void ReadyForThePhraseFile(WindowUnderTest& w) const;

    TestServer server_;
    std::unique_ptr<ProgramFolder> folder_;
    std::unique_ptr<WindowUnderTest> window_;
    std::string phraseFile_;
    std::vector<ResultRow> whole_;          // the rows of the run never cut
    std::vector<std::string> wholeDetails_; // and their details
    std::string cut_;                       // the journal as the cut left it
};

void RestoreTest::init() {
    ClearSettings();
    server_.ClearRequests();
    for (const std::string engine : {"A", "B"}) {
        server_.Get("/" + engine,
                    [this, engine](const httplib::Request& request, httplib::Response& response) {
                        // Slow enough for the test to act between two pages.
                        server_.Sleep(30ms);
                        const std::string phrase = request.get_param_value("q");
                        response.set_content(Page(server_, {"/r/" + engine + "/" + phrase + "/1",
                                                            "/r/" + engine + "/" + phrase + "/2",
                                                            "/r/" + engine + "/" + phrase + "/3"}),
                                             "text/html");
                    });
    }
    server_.Otherwise([this](const httplib::Request&, httplib::Response& response) {
        // Each probe takes a while, so the window pumps between two rows also when the next
        // phrases' pages were fetched while earlier links were probed.
        server_.Sleep(10ms);
        response.set_content("page", "text/plain");
    });
    window_.reset();
    folder_ = std::make_unique<ProgramFolder>();
    folder_->WriteEngines({EngineLine(server_, "A", "/A"), EngineLine(server_, "B", "/B")});
    folder_->WriteExclusions({});
    phraseFile_ = folder_->WriteFile("phrases.txt", {"owl", "fox", "cat"});
    whole_.clear();
    cut_.clear();
}

std::unique_ptr<WindowUnderTest> RestoreTest::NewWindow() const {
    auto w = std::make_unique<WindowUnderTest>(*folder_);
    w->Find<QSpinBox>("sePause")->setValue(0);
    return w;
}

void RestoreTest::ReadyForThePhraseFile(WindowUnderTest& w) const {
    w.Start();
    w.Find<QCheckBox>("chkMulti")->setChecked(true);
    w.Find<FileNameEdit>("feFilename")->setText(QString::fromStdString(phraseFile_));
}

void RestoreTest::SearchAndCut(size_t atRows) {
    const std::unique_ptr<WindowUnderTest> window = NewWindow();
    WindowUnderTest& w = *window;
    ReadyForThePhraseFile(w);
    WhenTrue(
        w, [&] { return w.window->Core().Rows().Count() >= atRows; },
        [&] { cut_ = ReadBytes(Journal()); });
    Click(w, "btnGo");
    whole_ = w.window->Core().Rows().Rows();
    wholeDetails_ = DetailTexts(w.window->Core().Rows());
    QCOMPARE(whole_.size(), size_t(18));
    QCOMPARE(wholeDetails_.front(), std::string("1 | 1 | result | A 1"));
    QVERIFY(!cut_.empty());
    // The run ended as it should: its journal is gone.
    QVERIFY(!std::filesystem::exists(Journal()));
    std::ofstream(Journal(), std::ios::binary) << cut_;
}

void RestoreTest::StartAgain() {
    window_ = NewWindow();
    window_->Start();
    window_->window->show();
}

void RestoreTest::goingOnListsTheRowsOfARunNeverCut() {
    SearchAndCut(8);
    const std::optional<JournaledRun> held = ReadRunJournal(Journal());
    QVERIFY(held.has_value());
    const size_t found = held->AllRows.Rows.size();
    QVERIFY(found >= 6 && found < 18);
    window_ = NewWindow();
    window_->script.restores.push_back(RestoreAnswer::GoOn);
    window_->Start();
    server_.ClearRequests();
    window_->window->show();
    QTRY_COMPARE(window_->script.Of("restore").size(), size_t(1));
    QTRY_COMPARE(window_->window->Core().Rows().Count(), size_t(18));
    const DialogCall asked = window_->script.Of("restore").front();
    QCOMPARE(asked.caption, QString("Vestrel"));
    QCOMPARE(asked.text, QString("Vestrel was closed during a search. Restore the %1 rows found "
                                 "and go on?")
                             .arg(found));
    QCOMPARE(Texts(window_->window->Core().Rows().Rows()), Texts(whole_));
    // The rows restored have their details, as those found after.
    QCOMPARE(DetailTexts(window_->window->Core().Rows()), wholeDetails_);
    QCOMPARE(window_->window->StatusText(), QString("Completed Search"));
    // The search page as the cut run was asked, and the rows not saved yet.
    QVERIFY(window_->Find<QCheckBox>("chkMulti")->isChecked());
    QCOMPARE(window_->Find<FileNameEdit>("feFilename")->text().toStdString(), std::string());
    QVERIFY(window_->window->HasUnsavedChanges());
    // The first phrase's pages were finished: they were not asked again.
    for (const std::string& target : Requested(server_, "GET")) {
        QVERIFY2(target.find("q=owl") == std::string::npos, target.c_str());
    }
    QVERIFY(FindCutRuns(folder_->File("journals")).empty());
}

void RestoreTest::restoringOnlyKeepsTheJournalUntilTheRowsAreSaved() {
    SearchAndCut(10);
    const std::optional<JournaledRun> held = ReadRunJournal(Journal());
    QVERIFY(held.has_value());
    window_ = NewWindow();
    window_->script.restores.push_back(RestoreAnswer::RestoreOnly);
    window_->Start();
    server_.ClearRequests();
    window_->window->show();
    QTRY_COMPARE(window_->script.Of("restore").size(), size_t(1));
    QTRY_COMPARE(window_->window->Core().Rows().Count(), held->AllRows.Rows.size());
    QCOMPARE(Texts(window_->window->Core().Rows().Rows()), Texts(held->AllRows.Rows));
    QCOMPARE(DetailTexts(window_->window->Core().Rows()),
             DetailTexts(held->AllRows.AllDetails(), held->AllRows.Rows.size()));
    QCOMPARE(DetailTexts(window_->window->Core().Rows()),
             std::vector<std::string>(wholeDetails_.begin(),
                                      wholeDetails_.begin() +
                                          std::ptrdiff_t(held->AllRows.Rows.size())));
    QCOMPARE(Requested(server_, "GET").size(), size_t(0));
    QCOMPARE(window_->Find<FileNameEdit>("feFilename")->text().toStdString(), phraseFile_);
    // Still at risk until saved.
    QVERIFY(std::filesystem::exists(Journal()));
    window_->script.answers.push_back(QString::fromStdString(folder_->File("kept.vsrk")));
    Click(*window_, "btnSaveAs");
    QVERIFY(std::filesystem::exists(folder_->File("kept.vsrk")));
    QVERIFY(!std::filesystem::exists(Journal()));
}

void RestoreTest::discardingRemovesTheJournal() {
    SearchAndCut(4);
    window_ = NewWindow();
    window_->script.restores.push_back(RestoreAnswer::Discard);
    window_->Start();
    window_->window->show();
    QTRY_COMPARE(window_->script.Of("restore").size(), size_t(1));
    QTRY_VERIFY(!std::filesystem::exists(Journal()));
    QCOMPARE(window_->window->Core().Rows().Count(), size_t(0));
    // Nothing is offered again.
    StartAgain();
    QTest::qWait(50);
    QCOMPARE(window_->script.Of("restore").size(), size_t(0));
}

void RestoreTest::aRunThatEndsLeavesNoJournalAndOneStoppedKeepsItUntilSetAside() {
    const std::unique_ptr<WindowUnderTest> window = NewWindow();
    WindowUnderTest& w = *window;
    ReadyForThePhraseFile(w);
    WhenTrue(
        w, [&] { return w.window->Core().Rows().Count() >= 5; }, [&] { Click(w, "btnStop"); });
    Click(w, "btnGo");
    QVERIFY(w.window->Core().Rows().Count() < 18);
    // Stopped: the rows are in the window only, and in the journal.
    QVERIFY(std::filesystem::exists(Journal()));
    const std::optional<JournaledRun> held = ReadRunJournal(Journal());
    QVERIFY(held.has_value());
    QCOMPARE(Texts(held->AllRows.Rows), Texts(w.window->Core().Rows().Rows()));
    // New sets the rows aside (the question's answer: Discard), and the journal with them.
    Click(w, "btnNew");
    QCOMPARE(w.script.Of("ask").size(), size_t(1));
    QVERIFY(!std::filesystem::exists(Journal()));
    // A search that ends leaves nothing behind.
    w.Find<QLineEdit>("txtKeywords")->setText("emu");
    Click(w, "btnGo");
    QCOMPARE(w.window->Core().Rows().Count(), size_t(6));
    QVERIFY(FindCutRuns(folder_->File("journals")).empty());
    QVERIFY(!std::filesystem::exists(Journal()));
}

void RestoreTest::aJournalAnotherWindowHoldsIsNotOffered() {
    SearchAndCut(4);
    {
        // Another window, still running, holds it.
        const JournalFile held(Journal());
        StartAgain();
        QTest::qWait(50);
        QCOMPARE(window_->script.Of("restore").size(), size_t(0));
        // Its own runs take another journal.
        window_->Find<QLineEdit>("txtKeywords")->setText("emu");
        std::string during;
        WhenTrue(
            *window_, [&] { return window_->window->LongOperationRunning(); },
            [&] { during = window_->window->Core().KeptJournal(); });
        Click(*window_, "btnGo");
        QCOMPARE(QString::fromStdString(during),
                 QString::fromStdString(folder_->File("journals") + "/window-2.journal"));
    }
    QCOMPARE(ReadBytes(Journal()), cut_);
}

int main(int argc, char* argv[]) {
    return RunGuiTest<RestoreTest>(argc, argv);
}

#include "restore_gui_test.moc"
