// The window's run history against the loopback server, whose engine page changes between two
// searches: "Remember runs" in the Settings dialog (on by default, kept in the settings), the
// History dialog (runs listed newest first, a run opened into the list with its details, runs
// deleted), "Compare with..." (each listed row new, up, down or the same, in colour, and the
// gone results apart) and the rank chart (one line per engine, also for the domain).
#include "gui/search/compare_dialog.h"
#include "gui/search/history_dialog.h"
#include "gui/search/rank_chart_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/merged_model.h"
#include "gui/window/merged_view.h"
#include "gui/window/result_view.h"
#include "history/run_history.h"
#include "support/dialog_driver.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <atomic>
#include <memory>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// Runs `answer` on the next modal Dialog once it shows (polled, so a dialog that opens after
// another has closed is found too); gives up after 20 s.
template <typename Dialog>
std::shared_ptr<bool> AnswerWhenShown(QObject* context, std::function<void(Dialog&)> answer) {
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(context);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, context, [timer, answer, answered, tries] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            QPointer<Dialog> guard(dialog);
            answer(*dialog);
            if (guard && guard->isVisible()) {
                guard->reject();
            }
        } else if (++*tries > 1000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
    return answered;
}

QStringList Column(const QTableWidget& table, int column) {
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row) {
        texts << table.item(row, column)->text();
    }
    return texts;
}

} // namespace

class HistoryWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        ClearSettings();
        server_.Get("/serp", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(Page(server_, pages_[size_t(version_.load())]), "text/html");
        });
        for (const char* path : {"/r1", "/r2", "/r3", "/r5"}) {
            server_.Get(path, TestServer::Text("page"));
        }
    }

    void twoSearchesAreComparedAndCharted();
    void aRunOpensIntoTheListAndRunsAreDeleted();
    void rememberRunsIsOnByDefaultAndKept();
    void theDomainChartTakesTheRegistrableDomain();

private:
    // The program folder with the one engine "E", on the test server.
    void WriteEngine(const ProgramFolder& folder) const {
        folder.WriteEngines({EngineLine(server_, "E", "/serp")});
        folder.WriteExclusions({});
    }
    // The window shown, after two searches of "fox" with the engine's page changed between them.
    void ShowAndSearchTwice(WindowUnderTest& w) {
        w.Start();
        w.window->show();
        for (int v = 0; v < 2; ++v) {
            version_ = v;
            w.Find<QLineEdit>("txtKeywords")->setText("fox");
            Click(w, "btnGo");
        }
    }
    QString Url(const char* path) const { return QString::fromStdString(server_.Url(path)); }

    TestServer server_;
    std::atomic<int> version_{0};
    const std::vector<std::vector<std::string>> pages_ = {{"/r1", "/r2", "/r3"},
                                                          {"/r2", "/r1", "/r5"}};
};

void HistoryWindowTest::twoSearchesAreComparedAndCharted() {
    const ProgramFolder folder;
    WriteEngine(folder);
    WindowUnderTest w(folder);
    ShowAndSearchTwice(w);
    QCOMPARE(RunHistory(folder.File("history.sqlite")).ListRuns().size(), size_t(2));

    QStringList runs;
    QStringList marks;
    QStringList gone;
    QColor upColour;
    std::vector<TfrmRankChart::Line> urlLines;
    std::vector<TfrmRankChart::Line> domainLines;
    const auto chart = std::make_shared<std::shared_ptr<bool>>();
    const auto compared = AnswerWhenShown<TfrmCompare>(w.window.get(), [&](TfrmCompare& dialog) {
        auto* rows = dialog.findChild<QTableWidget*>("lvCompare");
        marks = Column(*rows, 4);
        upColour = rows->item(0, 4)->foreground().color();
        gone = Column(*dialog.findChild<QTableWidget*>("lvGone"), 2);
        *chart = AnswerWhenShown<TfrmRankChart>(&dialog, [&](TfrmRankChart& ranks) {
            urlLines = ranks.Lines();
            ranks.findChild<QCheckBox*>("chkRankDomain")->setChecked(true);
            domainLines = ranks.Lines();
        });
        rows->selectRow(0);
        dialog.findChild<QPushButton*>("btnRankChart")->click();
    });
    const auto listed = AnswerWhenShown<TfrmHistory>(w.window.get(), [&](TfrmHistory& dialog) {
        auto* list = dialog.findChild<QTableWidget*>("lvRuns");
        runs = Column(*list, 0);
        list->selectRow(1); // the older run
        dialog.findChild<QPushButton*>("btnCompareRun")->click();
    });
    Click(w, "btnHistory");
    QVERIFY(*listed);
    QVERIFY(*compared);
    QVERIFY(*chart && **chart);
    QCOMPARE(runs, QStringList({"2", "1"}));
    // The listed rows (the second run's) against the first run.
    QCOMPARE(marks, QStringList({"up 1", "down 1", "new"}));
    QCOMPARE(upColour, TfrmCompare::MarkColour("up 1"));
    QVERIFY(TfrmCompare::MarkColour("up 1") != TfrmCompare::MarkColour("down 1"));
    QCOMPARE(gone, QStringList({Url("/r3")}));
    // /r2 ranked 2, then 1; its domain's best was 1 both times.
    QCOMPARE(urlLines.size(), size_t(1));
    QCOMPARE(urlLines[0].Engine, QString("E"));
    QCOMPARE(urlLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 2}, {2, 1}}));
    QCOMPARE(domainLines.size(), size_t(1));
    QCOMPARE(domainLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 1}, {2, 1}}));
}

void HistoryWindowTest::aRunOpensIntoTheListAndRunsAreDeleted() {
    const ProgramFolder folder;
    WriteEngine(folder);
    WindowUnderTest w(folder);
    ShowAndSearchTwice(w);

    const auto opened = AnswerWhenShown<TfrmHistory>(w.window.get(), [](TfrmHistory& dialog) {
        dialog.findChild<QTableWidget*>("lvRuns")->selectRow(1);
        dialog.findChild<QPushButton*>("btnOpenRun")->click();
    });
    Click(w, "btnHistory");
    QVERIFY(*opened);
    const ResultList& rows = w.window->Core().Rows();
    QCOMPARE(rows.Count(), size_t(3));
    QCOMPARE(QString::fromStdString(rows.At(2).Url), Url("/r3"));
    QCOMPARE(rows.DetailsAt(2)->Rank, 3);
    QCOMPARE(QString::fromStdString(rows.DetailsAt(2)->Title), QString("result"));
    QVERIFY(w.window->StatusText().startsWith("Opened run 1 of "));

    int left = -1;
    const auto deleted = AnswerWhenShown<TfrmHistory>(w.window.get(), [&](TfrmHistory& dialog) {
        auto* list = dialog.findChild<QTableWidget*>("lvRuns");
        list->selectRow(0);
        dialog.findChild<QPushButton*>("btnDeleteRuns")->click();
        left = list->rowCount();
    });
    Click(w, "btnHistory");
    QVERIFY(*deleted);
    QCOMPARE(left, 1);
    const std::vector<RunSummary> kept = RunHistory(folder.File("history.sqlite")).ListRuns();
    QCOMPARE(kept.size(), size_t(1));
    QCOMPARE(kept[0].Id, HistoryRunId(1));
}

void HistoryWindowTest::rememberRunsIsOnByDefaultAndKept() {
    const ProgramFolder folder;
    WriteEngine(folder);
    {
        WindowUnderTest w(folder);
        w.Start();
        w.window->show();
        auto* remember = w.Find<QCheckBox>("chkRememberRuns");
        QVERIFY(remember != nullptr);
        QVERIFY(remember->isChecked());
        remember->setChecked(false);
        w.Find<QLineEdit>("txtKeywords")->setText("fox");
        Click(w, "btnGo");
        QCOMPARE(w.window->Core().Rows().Count(), size_t(3));
        w.window->close();
    }
    QVERIFY(!std::filesystem::exists(folder.File("history.sqlite")));
    QCOMPARE(QSettings("Brannock", "Vestrel").value("Vestrel/chkRememberRuns_Checked").toString(),
             QString("False"));
    // Read back unticked by the next window.
    WindowUnderTest again(folder);
    again.Start();
    again.window->show();
    QVERIFY(!again.Find<QCheckBox>("chkRememberRuns")->isChecked());
}

// Two hosts of one registrable domain (a public suffix of two labels): the chart's domain is
// the one the By domain view puts the row under, and its best rank is over both hosts.
void HistoryWindowTest::theDomainChartTakesTheRegistrableDomain() {
    const ProgramFolder folder;
    folder.WriteEngines({"Bing,http://bing.example/?q=,@"});
    const std::string a = "https://a.example.co.uk/x";
    const std::string b = "https://b.example.co.uk/y";
    {
        RunHistory history(folder.File("history.sqlite"));
        const auto record = [&](std::int64_t started, std::vector<RecordedRow> rows) {
            RunRecord run;
            run.Summary.Started = started;
            run.Summary.Ended = started + 5;
            run.Summary.Phrases = {"owl"};
            run.Summary.Engines = {{"Bing", "http://bing.example/?q=", ""}};
            run.Summary.Outcome = kRunCompleted;
            run.Rows = std::move(rows);
            return history.Record(run);
        };
        const auto row = [](const std::string& url, int rank) {
            return RecordedRow{{"Bing", "owl", url, "Pending", kImagePending}, rank, 1, {}, {}, {}};
        };
        QCOMPARE(record(1000, {row(b, 1), row(a, 2)}), HistoryRunId(1));
        QCOMPARE(record(2000, {row(a, 1), row("https://other.example/", 2)}), HistoryRunId(2));
    }
    WindowUnderTest w(folder);
    w.Start();
    w.window->show();
    for (const std::string& url : {a, b}) {
        w.window->Core().Rows().Append({"Bing", "owl", url, "Pending", kImagePending});
    }
    w.Find<QComboBox>("cbView")->setCurrentIndex(2);
    auto* merged = w.Find<MergedView>("tvMerged");
    QCOMPARE(merged->model()->rowCount(), 1);
    const QModelIndex domain = merged->model()->index(0, MergedModel::kTitle);
    QCOMPARE(domain.data().toString(), QString("example.co.uk"));
    QCOMPARE(merged->model()->rowCount(domain), 2);

    QString domainBox;
    std::vector<TfrmRankChart::Line> urlLines;
    std::vector<TfrmRankChart::Line> domainLines;
    const auto charted = AnswerWhenShown<TfrmRankChart>(w.window.get(), [&](TfrmRankChart& chart) {
        urlLines = chart.Lines();
        auto* box = chart.findChild<QCheckBox*>("chkRankDomain");
        domainBox = box->text();
        box->setChecked(true);
        domainLines = chart.Lines();
    });
    // The domain's line: the chart of its first row.
    merged->selectionModel()->select(domain,
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.window->RankChartClick();
    QVERIFY(*charted);
    QCOMPARE(domainBox, QString("The domain's best result (example.co.uk)"));
    QCOMPARE(urlLines.size(), size_t(1));
    QCOMPARE(urlLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 2}, {2, 1}}));
    // b's rank 1 counts in the first run: a host of its own would have given 2.
    QCOMPARE(domainLines.size(), size_t(1));
    QCOMPARE(domainLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 1}, {2, 1}}));
}

int main(int argc, char* argv[]) {
    return vestrel::test::RunGuiTest<HistoryWindowTest>(argc, argv);
}

#include "history_gui_test.moc"
