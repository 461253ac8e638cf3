// The result list's details columns on the real window: Rank, Title, Snippet and Found by, shown
// or hidden from the heading's menu and kept in the settings, sorted, matched by the filter,
// the snippet in the row's tooltip, and filled by a search against the local test server.
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "support/test_server.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTimer>

using namespace vestrel;
using namespace vestrel::test;

namespace {

const std::vector<std::string> kEngines = {"Alpha,http://alpha.example/?q=,@"};

struct DetailedRow {
    std::string url;
    std::optional<ResultDetails> details;
};

void AddRows(WindowUnderTest& w, const std::vector<DetailedRow>& rows) {
    ResultList& list = w.window->Core().Rows();
    for (const DetailedRow& row : rows) {
        const RowId id = list.Append({"Alpha", "fox", row.url, "Pending", kImagePending});
        if (row.details) {
            list.SetDetails(id, *row.details);
        }
    }
}

// A column of the view as it shows it, top to bottom.
QStringList Column(const WindowUnderTest& w, int column) {
    const QAbstractItemModel* model = w.Find<ResultView>("lvResults")->model();
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r) {
        cells << model->index(r, column).data().toString();
    }
    return cells;
}

// Opens the heading's menu, reads its entries and triggers the one named (if any).
struct ColumnMenu {
    QStringList entries;
    QStringList ticked;
    QStringList disabled;
};
ColumnMenu UseColumnMenu(WindowUnderTest& w, const QString& trigger = {}) {
    ColumnMenu seen;
    auto* view = w.Find<ResultView>("lvResults");
    QTimer::singleShot(0, w.window.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QString("mnuColumns"));
        for (QAction* action : menu->actions()) {
            seen.entries << action->text();
            if (action->isChecked()) {
                seen.ticked << action->text();
            }
            if (!action->isEnabled()) {
                seen.disabled << action->text();
            }
            if (action->text() == trigger && action->isEnabled()) {
                action->trigger();
            }
        }
        menu->close();
    });
    emit view->horizontalHeader()->customContextMenuRequested(QPoint(10, 5));
    return seen;
}

void ShowExposed(WindowUnderTest& w) {
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
}

} // namespace

class ResultColumnsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearSettings(); }

    void modelShowsTheDetails();
    void columnsAreShownFromTheHeadingMenuAndKept();
    void sortsByRankAsNumbers();
    void filterMatchesTitles();
    void searchFillsTheDetails();

private:
    TestServer server_;
};

// What each details cell holds, for a row with details and one without; a change of "found by"
// reaches the view.
void ResultColumnsTest::modelShowsTheDetails() {
    ResultList rows;
    ResultModel model(rows);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const RowId first = rows.Append({"Bing", "fox", "http://a/<b>", "Pending", kImagePending});
    rows.Append({"Bing", "fox", "http://plain/", "Pending", kImagePending});
    rows.SetDetails(first, {12, 2, "Red foxes", "Foxes & <dens>.", {{"Bing", 12}, {"Yahoo", 3}}});

    QCOMPARE(model.columnCount(), 9);
    QStringList headings;
    for (int c = 0; c < model.columnCount(); ++c) {
        headings << model.headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(headings, (QStringList{"Engine", "Phrase", "URL", "Status", "Rank", "Title", "Snippet",
                                    "Found by", "Change"}));
    const struct {
        int column;
        QString withDetails;
        QVariant sortKey;
    } cells[] = {
        {ResultModel::kRank, "12", 12},
        {ResultModel::kTitle, "Red foxes", "Red foxes"},
        {ResultModel::kSnippet, "Foxes & <dens>.", "Foxes & <dens>."},
        {ResultModel::kFoundBy, "Bing 12, Yahoo 3", 2},
    };
    for (const auto& cell : cells) {
        QCOMPARE(model.index(0, cell.column).data().toString(), cell.withDetails);
        QCOMPARE(model.index(0, cell.column).data(ResultModel::kSortRole), cell.sortKey);
        QCOMPARE(model.index(1, cell.column).data().toString(), QString());
    }
    // A row without a rank sorts after every ranked one.
    QVERIFY(model.index(1, ResultModel::kRank).data(ResultModel::kSortRole).toInt() > 12);
    QCOMPARE(model.index(1, ResultModel::kUrl).data(ResultModel::kSortRole).toString(),
             QString("http://plain/"));

    // The tooltip: the address alone, or the address and the snippet, as rich text whose
    // markup characters are the texts' own.
    for (int c = 0; c < model.columnCount(); ++c) {
        QCOMPARE(model.index(1, c).data(Qt::ToolTipRole).toString(), QString("http://plain/"));
        const QString tip = model.index(0, c).data(Qt::ToolTipRole).toString();
        QVERIFY(Qt::mightBeRichText(tip));
        QVERIFY2(tip.contains("http://a/&lt;b&gt;") && tip.contains("Foxes &amp; &lt;dens&gt;."),
                 qPrintable(tip));
    }

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    rows.SetFoundBy(first, {{"Bing", 12}, {"Yahoo", 3}, {"Brave", 1}});
    QCOMPARE(changed.count(), 1);
    QCOMPARE(model.index(0, ResultModel::kFoundBy).data().toString(),
             QString("Bing 12, Yahoo 3, Brave 1"));
}

void ResultColumnsTest::columnsAreShownFromTheHeadingMenuAndKept() {
    const ProgramFolder folder;
    folder.WriteEngines(kEngines);
    const QStringList all = {"Engine", "Phrase",  "URL",      "Status", "Rank",
                             "Title",  "Snippet", "Found by", "Change"};
    {
        WindowUnderTest w(folder);
        w.Start();
        ShowExposed(w);
        auto* view = w.Find<ResultView>("lvResults");
        QHeaderView* header = view->horizontalHeader();
        // The four columns of before, each a quarter of the width.
        QCOMPARE(view->ShownColumns(), (QStringList{"Engine", "Phrase", "URL", "Status"}));
        ColumnMenu menu = UseColumnMenu(w, "Title");
        QCOMPARE(menu.entries, all);
        QCOMPARE(menu.ticked, (QStringList{"Engine", "Phrase", "URL", "Status"}));
        QVERIFY(menu.disabled.isEmpty());
        QCOMPARE(view->ShownColumns(), (QStringList{"Engine", "Phrase", "URL", "Status", "Title"}));
        UseColumnMenu(w, "Phrase");
        UseColumnMenu(w, "Found by");
        QCOMPARE(view->ShownColumns(),
                 (QStringList{"Engine", "URL", "Status", "Title", "Found by"}));
        // The shown columns fill the width, the hidden ones take none of it.
        int used = 0;
        for (int c = 0; c < header->count(); ++c) {
            used += view->isColumnHidden(c) ? 0 : header->sectionSize(c);
        }
        QCOMPARE(used, view->viewport()->width());
        QVERIFY(view->isColumnHidden(ResultModel::kPhrase));
        QVERIFY(!view->isColumnHidden(ResultModel::kFoundBy));
        header->resizeSection(ResultModel::kEngine, 40); // as a drag would
        w.window->close();
    }
    WindowUnderTest w(folder);
    w.Start();
    ShowExposed(w);
    auto* view = w.Find<ResultView>("lvResults");
    QCOMPARE(view->ShownColumns(), (QStringList{"Engine", "URL", "Status", "Title", "Found by"}));
    QVERIFY(view->horizontalHeader()->sectionSize(ResultModel::kEngine) <
            view->horizontalHeader()->sectionSize(ResultModel::kUrl));

    // The last column shown stays: its entry cannot be unticked.
    for (const char* heading : {"Engine", "URL", "Status", "Title"}) {
        UseColumnMenu(w, heading);
    }
    QCOMPARE(view->ShownColumns(), QStringList{"Found by"});
    const ColumnMenu last = UseColumnMenu(w, "Found by");
    QCOMPARE(last.disabled, QStringList{"Found by"});
    QCOMPARE(view->ShownColumns(), QStringList{"Found by"});
    QCOMPARE(view->horizontalHeader()->sectionSize(ResultModel::kFoundBy),
             view->viewport()->width());
    // A column shown again after being hidden takes room beside the others.
    UseColumnMenu(w, "Engine");
    QCOMPARE(view->ShownColumns(), (QStringList{"Engine", "Found by"}));
    QVERIFY(view->horizontalHeader()->sectionSize(ResultModel::kEngine) > 0);
}

void ResultColumnsTest::sortsByRankAsNumbers() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    ShowExposed(w);
    AddRows(w, {{"http://ten/", ResultDetails{10, 1, "Ten", "", {{"Alpha", 10}}}},
                {"http://none/", std::nullopt},
                {"http://two/", ResultDetails{2, 1, "Two", "", {{"Alpha", 2}}}},
                {"http://one/", ResultDetails{1, 1, "One", "", {{"Alpha", 1}, {"Beta", 4}}}}});
    auto* view = w.Find<ResultView>("lvResults");
    view->ShowColumn(ResultModel::kRank, true);
    view->ShowColumn(ResultModel::kFoundBy, true);
    QHeaderView* header = view->horizontalHeader();
    const auto clickHeading = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeading(ResultModel::kRank);
    QCOMPARE(Column(w, ResultModel::kUrl),
             (QStringList{"http://one/", "http://two/", "http://ten/", "http://none/"}));
    clickHeading(ResultModel::kRank);
    QCOMPARE(Column(w, ResultModel::kRank), (QStringList{"", "10", "2", "1"}));
    // Found by sorts by how many engines found the row.
    clickHeading(ResultModel::kFoundBy);
    QCOMPARE(Column(w, ResultModel::kUrl).last(), QString("http://one/"));
    // The list's own order is untouched.
    QCOMPARE(ToQString(w.window->Core().Rows().At(0).Url), QString("http://ten/"));
}

void ResultColumnsTest::filterMatchesTitles() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    AddRows(w, {{"http://a/", ResultDetails{1, 1, "Arctic Fox", "lives in the tundra", {}}},
                {"http://b/", ResultDetails{2, 1, "Red fox", "common in towns", {}}},
                {"http://c/", std::nullopt}});
    auto* filter = w.Find<QLineEdit>("txtFilter");
    const struct {
        QString text;
        QStringList shown;
    } cases[] = {
        {"arctic", {"http://a/"}},   // the title, the column hidden
        {"RED FOX", {"http://b/"}},  // letter case ignored
        {"tundra", {}},              // the snippet is not matched
        {"http://c", {"http://c/"}}, // the four columns as before
        {"", {"http://a/", "http://b/", "http://c/"}},
    };
    for (const auto& c : cases) {
        filter->setText(c.text);
        QCOMPARE(Column(w, ResultModel::kUrl), c.shown);
    }
    filter->setText("red");
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("1 of 3 rows"));
}

// Two engines under result rules list the same two results in turns of their own: each row shows
// its rank, title and snippet, and both engines with their ranks.
void ResultColumnsTest::searchFillsTheDetails() {
    server_.ClearRequests();
    const auto page = [this](const std::vector<std::pair<std::string, std::string>>& results) {
        std::string html = "<ol>";
        for (const auto& [path, title] : results) {
            html += "<li class=r><a href=\"" + server_.Url(path) + "\">" + title + "</a> About " +
                    title + " &amp; more.</li>";
        }
        return html + "</ol>";
    };
    server_.Get("/alpha", TestServer::Text(page({{"/r1", "First"}, {"/r2", "Second"}})));
    server_.Get("/beta", TestServer::Text(page({{"/r3", "Third"}, {"/r1", "First"}})));
    const ProgramFolder folder;
    folder.WriteEngines(
        {EngineLine(server_, "Alpha", "/alpha"), EngineLine(server_, "Beta", "/beta")});
    folder.WriteExclusions({});
    folder.WriteFile("profiles.lst", {"Alpha,.r", "Beta,.r"});
    WindowUnderTest w(folder);
    w.Start();
    w.Find<QCheckBox>("chkResultsOnly")->setChecked(true);
    w.Find<QLineEdit>("txtKeywords")->setText("fox");
    Click(w, "btnGo");

    QCOMPARE(Column(w, ResultModel::kUrl),
             (QStringList{ToQString(server_.Url("/r1")), ToQString(server_.Url("/r2")),
                          ToQString(server_.Url("/r3"))}));
    QCOMPARE(Column(w, ResultModel::kRank), (QStringList{"1", "2", "1"}));
    QCOMPARE(Column(w, ResultModel::kTitle), (QStringList{"First", "Second", "Third"}));
    QCOMPARE(Column(w, ResultModel::kSnippet),
             (QStringList{"About First & more.", "About Second & more.", "About Third & more."}));
    QCOMPARE(Column(w, ResultModel::kFoundBy),
             (QStringList{"Alpha 1, Beta 2", "Alpha 2", "Beta 1"}));
}

int main(int argc, char* argv[]) {
    return RunGuiTest<ResultColumnsTest>(argc, argv);
}

#include "result_columns_gui_test.moc"
