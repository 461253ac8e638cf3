// The window's run history against the loopback server, whose engine page changes between two
// searches: "Remember runs" in the Settings dialog (on by default, kept in the settings), the
// History dialog (runs listed newest first, a run opened into the list with its details, runs
// deleted), "Compare with..." (each row of the window's list marked new, up, down or the same
// in its Change column and colour, through sort, filter and Del, until cleared or a new search;
// the gone results apart) and the rank chart (one line per engine, also for the domain).
#include "gui/search/compare_dialog.h"
#include "gui/search/history_dialog.h"
#include "gui/search/rank_chart_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/merged_model.h"
#include "gui/window/merged_view.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "history/run_history.h"
#include "support/dialog_driver.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableWidget>
#include <QToolButton>
#include <atomic>
#include <cmath>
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

// The Change column of the window's list as the view shows it, top to bottom.
QStringList ShownMarks(WindowUnderTest& w) {
    const QAbstractItemModel* view = w.Find<ResultView>("lvResults")->model();
    QStringList marks;
    for (int row = 0; row < view->rowCount(); ++row) {
        marks << view->index(row, ResultModel::kChange).data().toString();
    }
    return marks;
}

// The same rows' addresses, by their last path part ("r2").
QStringList ShownPaths(WindowUnderTest& w) {
    const QAbstractItemModel* view = w.Find<ResultView>("lvResults")->model();
    QStringList paths;
    for (int row = 0; row < view->rowCount(); ++row) {
        paths << view->index(row, ResultModel::kUrl).data().toString().section('/', -1);
    }
    return paths;
}

// WCAG's relative luminance and contrast, for a tint laid over a background.
double Luminance(const QColor& c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
QColor Over(const QColor& tint, const QColor& base) {
    const double a = tint.alphaF();
    return QColor::fromRgbF(float(tint.redF() * a + base.redF() * (1 - a)),
                            float(tint.greenF() * a + base.greenF() * (1 - a)),
                            float(tint.blueF() * a + base.blueF() * (1 - a)));
}
double Contrast(const QColor& a, const QColor& b) {
    const double x = Luminance(a) + 0.05;
    const double y = Luminance(b) + 0.05;
    return std::max(x, y) / std::min(x, y);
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
        pages_ = {{"/r1", "/r2", "/r3"}, {"/r2", "/r1", "/r5"}};
        for (const char* path : {"/r1", "/r2", "/r3", "/r4", "/r5", "/r6"}) {
            server_.Get(path, TestServer::Text("page"));
        }
    }

    void twoSearchesAreComparedAndCharted();
    void theMarksFollowTheRowsUntilClearedOrANewSearch();
    void theMarksAreReadableInLightAndDarkPalettes();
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
    // The engine's results in the first and the second search.
    std::vector<std::vector<std::string>> pages_;
};

void HistoryWindowTest::twoSearchesAreComparedAndCharted() {
    const ProgramFolder folder;
    WriteEngine(folder);
    WindowUnderTest w(folder);
    ShowAndSearchTwice(w);
    QCOMPARE(RunHistory(folder.File("history.sqlite")).ListRuns().size(), size_t(2));

    QStringList runs;
    const auto listed = AnswerWhenShown<TfrmHistory>(w.window.get(), [&](TfrmHistory& dialog) {
        auto* list = dialog.findChild<QTableWidget*>("lvRuns");
        runs = Column(*list, 0);
        list->selectRow(1); // the older run
        dialog.findChild<QPushButton*>("btnCompareRun")->click();
    });
    Click(w, "btnHistory");
    QVERIFY(*listed);
    QCOMPARE(runs, QStringList({"2", "1"}));
    // The listed rows (the second run's) against the first run, in the window's own list,
    // where the Change column shows by itself.
    auto* view = w.Find<ResultView>("lvResults");
    QVERIFY(!view->isColumnHidden(ResultModel::kChange));
    QVERIFY(view->ShownColumns().contains("Change"));
    QCOMPARE(ShownMarks(w), QStringList({"up 1", "down 1", "new"}));
    QCOMPARE(view->model()->index(0, ResultModel::kUrl).data(Qt::BackgroundRole).value<QColor>(),
             MarkTint("up 1"));
    QVERIFY(MarkTint("up 1") != MarkTint("down 1"));
    QVERIFY(w.window->StatusText().startsWith("Against run 1 of "));
    QVERIFY(w.window->StatusText().endsWith(": 1 new, 2 moved, 0 the same, 1 gone"));

    // The gone results apart, from the status bar, with the chart of one of them.
    auto* goneButton = w.Find<QToolButton>("btnCompareGone");
    QVERIFY(goneButton->isVisible());
    QCOMPARE(goneButton->text(), QString("1 gone..."));
    QStringList gone;
    std::vector<TfrmRankChart::Line> goneLines;
    const auto goneChart = std::make_shared<std::shared_ptr<bool>>();
    const auto shownGone = AnswerWhenShown<TfrmCompare>(w.window.get(), [&](TfrmCompare& dialog) {
        auto* goneList = dialog.findChild<QTableWidget*>("lvGone");
        gone = Column(*goneList, 2);
        *goneChart = AnswerWhenShown<TfrmRankChart>(
            &dialog, [&](TfrmRankChart& ranks) { goneLines = ranks.Lines(); });
        goneList->selectRow(0);
        dialog.findChild<QPushButton*>("btnRankChart")->click();
    });
    goneButton->click();
    QVERIFY(*shownGone);
    QVERIFY(*goneChart && **goneChart);
    QCOMPARE(gone, QStringList({Url("/r3")}));
    QCOMPARE(goneLines.size(), size_t(1));
    QCOMPARE(goneLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 3}}));

    // The rank chart of a listed row.
    std::vector<TfrmRankChart::Line> urlLines;
    std::vector<TfrmRankChart::Line> domainLines;
    const auto chart = AnswerWhenShown<TfrmRankChart>(w.window.get(), [&](TfrmRankChart& ranks) {
        urlLines = ranks.Lines();
        ranks.findChild<QCheckBox*>("chkRankDomain")->setChecked(true);
        domainLines = ranks.Lines();
    });
    view->selectRow(0);
    w.window->RankChartClick();
    QVERIFY(*chart);
    // /r2 ranked 2, then 1; its domain's best was 1 both times.
    QCOMPARE(urlLines.size(), size_t(1));
    QCOMPARE(urlLines[0].Engine, QString("E"));
    QCOMPARE(urlLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 2}, {2, 1}}));
    QCOMPARE(domainLines.size(), size_t(1));
    QCOMPARE(domainLines[0].Points, (std::vector<std::pair<HistoryRunId, int>>{{1, 1}, {2, 1}}));
}

// Every kind of mark: /r3 up 2, /r1 down 1, /r5 new, /r4 the same, /r2 down 3; /r6 gone.
void HistoryWindowTest::theMarksFollowTheRowsUntilClearedOrANewSearch() {
    pages_ = {{"/r1", "/r2", "/r3", "/r4", "/r6"}, {"/r3", "/r1", "/r5", "/r4", "/r2"}};
    const ProgramFolder folder;
    WriteEngine(folder);
    WindowUnderTest w(folder);
    ShowAndSearchTwice(w);
    auto* view = w.Find<ResultView>("lvResults");
    QVERIFY(view->isColumnHidden(ResultModel::kChange));
    QVERIFY(!w.Find<QWidget>("pnlCompare")->isVisible());
    // Compared from the By domain view, the list shows the rows and their marks.
    w.Find<QComboBox>("cbView")->setCurrentIndex(2);
    w.window->CompareWithRun(1);
    QCOMPARE(w.Find<QComboBox>("cbView")->currentIndex(), 0);
    QCOMPARE(ShownPaths(w), QStringList({"r3", "r1", "r5", "r4", "r2"}));
    QCOMPARE(ShownMarks(w), QStringList({"up 2", "down 1", "new", "same", "down 3"}));
    QVERIFY(w.Find<QWidget>("pnlCompare")->isVisible());

    // A heading click: new, up by the most places, the same, down by the fewest; then reversed.
    view->horizontalHeader()->setSortIndicator(ResultModel::kChange, Qt::AscendingOrder);
    QCOMPARE(ShownMarks(w), QStringList({"new", "up 2", "same", "down 1", "down 3"}));
    QCOMPARE(ShownPaths(w), QStringList({"r5", "r3", "r4", "r1", "r2"}));
    view->horizontalHeader()->setSortIndicator(ResultModel::kChange, Qt::DescendingOrder);
    QCOMPARE(ShownMarks(w), QStringList({"down 3", "down 1", "same", "up 2", "new"}));
    // Sorted by another column, each row keeps its own mark.
    view->horizontalHeader()->setSortIndicator(ResultModel::kUrl, Qt::AscendingOrder);
    QCOMPARE(ShownPaths(w), QStringList({"r1", "r2", "r3", "r4", "r5"}));
    QCOMPARE(ShownMarks(w), QStringList({"down 1", "down 3", "up 2", "same", "new"}));

    // Filtered: the rows left keep theirs, colour and all.
    w.Find<QLineEdit>("txtFilter")->setText("/r4");
    QCOMPARE(ShownMarks(w), QStringList({"same"}));
    QCOMPARE(view->model()->index(0, ResultModel::kEngine).data(Qt::BackgroundRole).value<QColor>(),
             MarkTint("same"));
    w.Find<QLineEdit>("txtFilter")->clear();

    // Del of /r3 (third by address): the others keep their marks.
    view->selectRow(2);
    Click(w, "btnDel");
    QCOMPARE(w.window->Core().Rows().Count(), size_t(4));
    QCOMPARE(ShownPaths(w), QStringList({"r1", "r2", "r4", "r5"}));
    QCOMPARE(ShownMarks(w), QStringList({"down 1", "down 3", "same", "new"}));

    // Clear compare: no marks, no colour, the column and the panel go.
    Click(w, "btnClearCompare");
    QCOMPARE(ShownMarks(w), QStringList({"", "", "", ""}));
    QVERIFY(!view->model()->index(0, ResultModel::kUrl).data(Qt::BackgroundRole).isValid());
    QVERIFY(view->isColumnHidden(ResultModel::kChange));
    QVERIFY(!w.Find<QWidget>("pnlCompare")->isVisible());

    // A new search takes the marks off too.
    w.window->CompareWithRun(1);
    QCOMPARE(ShownMarks(w).count("down 3"), 1);
    Click(w, "btnGo");
    QCOMPARE(w.window->Core().Rows().Count(), size_t(5));
    QCOMPARE(ShownMarks(w), QStringList({"", "", "", "", ""}));
    QVERIFY(view->isColumnHidden(ResultModel::kChange));
    QVERIFY(!w.Find<QWidget>("pnlCompare")->isVisible());
}

// The tints leave the palette's text readable (WCAG's 4.5:1) on a light and on a dark list, and
// each kind of mark has a tint of its own.
void HistoryWindowTest::theMarksAreReadableInLightAndDarkPalettes() {
    const QStringList marks = {"new", "up 2", "down 1", "same", "gone"};
    const std::vector<std::pair<QColor, QColor>> palettes = {
        {QColor(Qt::white), QColor(Qt::black)},               // light: base, text
        {QColor(0x2a, 0x2a, 0x2a), QColor(0xf0, 0xf0, 0xf0)}, // dark
        {QApplication::palette().base().color(), QApplication::palette().text().color()}};
    for (const auto& [base, text] : palettes) {
        for (const QString& mark : marks) {
            const double contrast = Contrast(Over(MarkTint(mark), base), text);
            QVERIFY2(contrast >= 4.5, qPrintable(mark + ": " + QString::number(contrast)));
        }
    }
    for (int a = 0; a < marks.size(); ++a) {
        for (int b = a + 1; b < marks.size(); ++b) {
            QVERIFY(MarkTint(marks[a]) != MarkTint(marks[b]));
        }
    }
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
