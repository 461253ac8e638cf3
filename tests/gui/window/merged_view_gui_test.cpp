// The merged views on the real window: one line per distinct result with the engines that found
// it, their ranks, the best rank and the score, sortable and filtered; the same results by
// registrable domain, each domain opening to its results; both follow the rows.
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"
#include "gui/window/merged_model.h"
#include "gui/window/merged_view.h"
#include "gui/window/result_view.h"
#include "merged_rows.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStackedWidget>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// One line of a view as it shows it: its cells joined by "|".
QString Line(const QAbstractItemModel& model, const QModelIndex& index) {
    QStringList cells;
    for (int c = 0; c < model.columnCount(); ++c) {
        cells << model.index(index.row(), c, index.parent()).data().toString();
    }
    return cells.join('|');
}

QStringList Lines(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    QStringList lines;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        lines << Line(model, model.index(r, 0, parent));
    }
    return lines;
}

// Three rows of one result (two engines, one address written two ways), a second result of the
// same site and one of another site; a row without details.
const std::vector<Listed> kRows = {
    {"Bing", "https://www.fox.example/den/", Found(2, "Fox dens", {{"Bing", 2}, {"Yahoo", 1}})},
    {"Bing", "https://blog.other.example/", Found(1, "Other", {{"Bing", 1}})},
    {"Yahoo", "http://fox.example/den?utm_source=x",
     Found(1, "Fox dens", {{"Bing", 2}, {"Yahoo", 1}})},
    {"Yahoo", "https://news.fox.example/", Found(4, "Fox news", {{"Yahoo", 4}})},
    {"Brave", "https://bare.example/", std::nullopt},
};

} // namespace

class MergedViewTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearSettings(); }

    void modelLinesAndDomains();
    void windowShowsTheMergedView();
    void windowShowsTheDomainsAndFilters();
    void mergedViewFollowsTheRows();
};

void MergedViewTest::modelLinesAndDomains() {
    MergedModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<MergedResult> merged = {
        {"https://a.example/x", "A", {{"Bing", 2}, {"Yahoo", 1}}, 2, 1, 1.5, {0, 2}},
        {"https://b.example/", "B", {{"Brave", 0}}, 1, 0, 0, {1}},
    };
    std::vector<DomainGroup> domains = {{"a.example", {0}, 2}, {"b.example", {1}, 1}};
    model.SetResults(merged, domains, {11, 12, 13});
    QCOMPARE(Lines(model), (QStringList{"A|https://a.example/x|Bing 2, Yahoo 1||2|1|1.50",
                                        "B|https://b.example/|Brave||1||0.00"}));
    QCOMPARE(model.index(1, MergedModel::kBestRank).data(MergedModel::kSortRole).toInt(),
             std::numeric_limits<int>::max());
    QCOMPARE(model.index(0, MergedModel::kScore).data(MergedModel::kSortRole).toDouble(), 1.5);
    QVERIFY(!model.hasChildren(model.index(0, 0)));

    model.SetByDomain(true);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString("Domain / Title"));
    QCOMPARE(Lines(model), (QStringList{"a.example|||1|2|1|1.50", "b.example|||1|1||0.00"}));
    const QModelIndex a = model.index(0, 0);
    QVERIFY(model.hasChildren(a));
    QCOMPARE(Lines(model, a), QStringList{"A|https://a.example/x|Bing 2, Yahoo 1||2|1|1.50"});
    QCOMPARE(model.parent(model.index(0, 3, a)), a);
    QCOMPARE(model.ResultAt(model.index(0, 0, a))->Title, std::string("A"));
    QVERIFY(model.ResultAt(a) == nullptr);
}

void MergedViewTest::windowShowsTheMergedView() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    AddRows(w, kRows);
    auto* views = w.Find<QComboBox>("cbView");
    QCOMPARE(views->currentText(), QString("Rows"));
    auto* stack = w.Find<QStackedWidget>("stkResults");
    QCOMPARE(stack->currentWidget(), w.Find<ResultView>("lvResults"));

    views->setCurrentIndex(1);
    auto* merged = w.Find<MergedView>("tvMerged");
    QCOMPARE(stack->currentWidget(), merged);
    QVERIFY(merged->isColumnHidden(MergedModel::kResults));
    // Best first: the score (1/2 + 1/1), then a best rank of 1, ...; the row without details
    // counts its engine and nothing else.
    const QStringList best = {
        "Fox dens|https://www.fox.example/den/|Bing 2, Yahoo 1||2|1|1.50",
        "Other|https://blog.other.example/|Bing 1||1|1|1.00",
        "Fox news|https://news.fox.example/|Yahoo 4||1|4|0.25",
        "|https://bare.example/|Brave||1||0.00",
    };
    QCOMPARE(Lines(*merged->model()), best);
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("4 results"));

    QHeaderView* header = merged->header();
    const auto clickHeading = [&](int column) {
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeading(MergedModel::kBestRank); // ascending, the unknown rank last
    QStringList ranks;
    for (const QString& line : Lines(*merged->model())) {
        ranks << line.section('|', MergedModel::kBestRank, MergedModel::kBestRank);
    }
    QCOMPARE(ranks, (QStringList{"1", "1", "4", ""}));
    clickHeading(MergedModel::kEngines);
    clickHeading(MergedModel::kEngines); // descending
    QCOMPARE(Lines(*merged->model()).first(), best.first());
    clickHeading(MergedModel::kEngines); // the third click: best first again
    QCOMPARE(Lines(*merged->model()), best);

    views->setCurrentIndex(0);
    QCOMPARE(stack->currentWidget(), w.Find<ResultView>("lvResults"));
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("5 rows"));
}

void MergedViewTest::windowShowsTheDomainsAndFilters() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    AddRows(w, kRows);
    auto* views = w.Find<QComboBox>("cbView");
    views->setCurrentIndex(2);
    auto* merged = w.Find<MergedView>("tvMerged");
    QVERIFY(!merged->isColumnHidden(MergedModel::kResults));
    const QAbstractItemModel& shown = *merged->model();
    // By registrable domain: news.fox.example and www.fox.example are fox.example's.
    QCOMPARE(Lines(shown), (QStringList{"fox.example|||2|2|1|1.75", "bare.example|||1|1||0.00",
                                        "other.example|||1|1|1|1.00"}));
    QCOMPARE(Lines(shown, shown.index(0, 0)),
             (QStringList{"Fox dens|https://www.fox.example/den/|Bing 2, Yahoo 1||2|1|1.50",
                          "Fox news|https://news.fox.example/|Yahoo 4||1|4|0.25"}));
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("3 domains"));
    merged->expand(shown.index(0, 0));
    QVERIFY(merged->isExpanded(shown.index(0, 0)));

    auto* filter = w.Find<QLineEdit>("txtFilter");
    // A title: its domain with that result only; a domain's name: the domain with all of them.
    filter->setText("NEWS");
    QCOMPARE(Lines(shown), QStringList{"fox.example|||2|2|1|1.75"});
    QCOMPARE(Lines(shown, shown.index(0, 0)),
             QStringList{"Fox news|https://news.fox.example/|Yahoo 4||1|4|0.25"});
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("1 of 3 domains"));
    filter->setText("other.example");
    QCOMPARE(Lines(shown), QStringList{"other.example|||1|1|1|1.00"});
    QCOMPARE(shown.rowCount(shown.index(0, 0)), 1);
    // The same filter on the flat lines and on the rows.
    views->setCurrentIndex(1);
    QCOMPARE(Lines(shown), QStringList{"Other|https://blog.other.example/|Bing 1||1|1|1.00"});
    views->setCurrentIndex(0);
    QCOMPARE(w.Find<ResultView>("lvResults")->model()->rowCount(), 1);
}

void MergedViewTest::mergedViewFollowsTheRows() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    AddRows(w, {kRows[0]});
    auto* views = w.Find<QComboBox>("cbView");
    views->setCurrentIndex(1);
    const QAbstractItemModel& shown = *w.Find<MergedView>("tvMerged")->model();
    QCOMPARE(shown.rowCount(), 1);
    AddRows(w, {kRows[1], kRows[2]});
    QTRY_COMPARE(shown.rowCount(), 2);
    // A row's "found by" that grows is heard too.
    ResultList& rows = w.window->Core().Rows();
    rows.SetFoundBy(rows.IdAt(1), {{"Bing", 1}, {"Brave", 1}});
    QTRY_COMPARE(Lines(shown).at(0),
                 QString("Other|https://blog.other.example/|Bing 1, Brave 1||2|1|2.00"));
    // Rows that change while the rows' view is shown are merged when a merged view is next shown.
    views->setCurrentIndex(0);
    rows.Remove(1);
    views->setCurrentIndex(2);
    QCOMPARE(Lines(shown), QStringList{"fox.example|||1|2|1|1.50"});
    w.script.choices = {SaveChangesAnswer::Discard};
    w.Find<QAbstractButton>("btnNew")->click();
    QTRY_COMPARE(shown.rowCount(), 0);
}

int main(int argc, char* argv[]) {
    return RunGuiTest<MergedViewTest>(argc, argv);
}

#include "merged_view_gui_test.moc"
