// The row commands in the merged views of the real window: Copy, Launch, Delete, Exclude,
// Verify selected and the rank chart act on what is selected there, a result's line standing for
// its rows and a domain's line for its results' rows; by the buttons, the keys, the context menu
// and a double click. The lines the commands act on are those the user saw.
#include "gui/common/text_bytes.h"
#include "gui/window/main_window.h"
#include "gui/window/merged_model.h"
#include "gui/window/merged_view.h"
#include "gui/window/result_view.h"
#include "merged_rows.h"
#include "support/dialog_driver.h"
#include "window_actions.h"
#include "window_fixture.h"
#include "window_search_helpers.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <functional>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// Merged, best first: dens (rows 0 and 2), other (1), news (3), then bare (4) and the ftp
// address (5) without a rank: five lines. By domain: fox.example (dens, news, ftp), bare.example,
// other.example.
const std::vector<Listed> kRows = {
    {"Bing", "https://www.fox.example/den/", Found(2, "Fox dens", {{"Bing", 2}, {"Yahoo", 1}})},
    {"Bing", "https://blog.other.example/", Found(1, "Other", {{"Bing", 1}})},
    {"Yahoo", "http://fox.example/den?utm_source=x",
     Found(1, "Fox dens", {{"Bing", 2}, {"Yahoo", 1}})},
    {"Yahoo", "https://news.fox.example/", Found(4, "Fox news", {{"Yahoo", 4}})},
    {"Brave", "https://bare.example/", Found(0, "Bare", {{"Brave", 0}})},
    {"Brave", "ftp://files.fox.example/f", Found(0, "Files", {{"Brave", 0}})},
};

enum View { kMerged = 1, kDomains = 2 };

void ShowView(WindowUnderTest& w, View view) {
    w.Find<QComboBox>("cbView")->setCurrentIndex(view);
}

MergedView* Merged(const WindowUnderTest& w) {
    return w.Find<MergedView>("tvMerged");
}

// A line of the view: a top-level line, or (child >= 0) a result under a domain's line.
struct LinePick {
    int line;
    int child = -1;
};

QModelIndex LineIndex(const WindowUnderTest& w, const LinePick& pick) {
    const QAbstractItemModel* shown = Merged(w)->model();
    const QModelIndex top = shown->index(pick.line, 0);
    return pick.child < 0 ? top : shown->index(pick.child, 0, top);
}

void SelectLines(const WindowUnderTest& w, const std::vector<LinePick>& picks) {
    MergedView* view = Merged(w);
    view->clearSelection();
    for (const LinePick& pick : picks) {
        const QModelIndex index = LineIndex(w, pick);
        if (pick.child >= 0) {
            view->expand(index.parent());
        }
        view->selectionModel()->select(index,
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

QString LineTitle(const QAbstractItemModel& model, const QModelIndex& index) {
    return model.index(index.row(), MergedModel::kTitle, index.parent()).data().toString();
}

QStringList Titles(const QAbstractItemModel& model, const QModelIndex& parent = {}) {
    QStringList titles;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        titles << LineTitle(model, model.index(r, 0, parent));
    }
    return titles;
}

QStringList Opened(const WindowUnderTest& w) {
    QStringList urls;
    for (const QUrl& url : w.opened) {
        urls << url.toString();
    }
    return urls;
}

// Opens the context menu on a line, lists its entries and triggers `action` in it; `whileOpen`
// runs first, with the menu open.
QStringList UseMenu(const WindowUnderTest& w, const LinePick& at, const QString& action,
                    const std::function<void()>& whileOpen = {}) {
    QStringList titles;
    QTimer::singleShot(0, w.window.get(), [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->objectName(), QString("mnuRows"));
        if (whileOpen) {
            whileOpen();
        }
        for (QAction* entry : menu->actions()) {
            if (!entry->isSeparator()) {
                titles << entry->text();
            }
            if (entry->text() == action) {
                entry->trigger();
            }
        }
        menu->close();
    });
    MergedView* view = Merged(w);
    emit view->customContextMenuRequested(view->visualRect(LineIndex(w, at)).center());
    return titles;
}

// Answers every Exclude dialog with OK, counting them.
class ExcludeAnswerer {
public:
    explicit ExcludeAnswerer(QObject* context) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, context, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && dialog->isVisible()) {
                ++answered_;
                QTest::mouseClick(dialog->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
            }
        });
        timer_.start();
    }
    int Answered() const { return answered_; }

private:
    QTimer timer_;
    int answered_ = 0;
};

} // namespace

class MergedCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { ClearSettings(); }

    void copyAndLaunchActOnTheLinesRows();
    void deleteRemovesTheLinesRowsEverywhere();
    void keysAndDoubleClick();
    void contextMenuActsOnTheLinesSeen();
    void excludeVerifyAndChartTakeTheLinesRows();
    void rowsGoneSinceTheLinesWereMadeArePassedOver();
    void openDomainsAndPickedLinesOutliveARemake();
};

void MergedCommandsTest::copyAndLaunchActOnTheLinesRows() {
    const struct {
        const char* name;
        View view;
        std::vector<LinePick> picked;
        QString copied;    // the rows' addresses, in the list's order
        QStringList opens; // one page per result, in the view's order
        QString status;
    } cases[] = {
        {"a result's line: both its rows; its page once",
         kMerged,
         {{0}},
         "https://www.fox.example/den/\nhttp://fox.example/den?utm_source=x",
         {"https://www.fox.example/den/"},
         ""},
        {"two lines picked from the bottom up",
         kMerged,
         {{2}, {0}},
         "https://www.fox.example/den/\nhttp://fox.example/den?utm_source=x\n"
         "https://news.fox.example/",
         {"https://www.fox.example/den/", "https://news.fox.example/"},
         ""},
        {"a result that is no web address is not launched",
         kMerged,
         {{4}},
         "ftp://files.fox.example/f",
         {},
         "Only http and https links are launched"},
        {"a domain: every row of its results",
         kDomains,
         {{0}},
         "https://www.fox.example/den/\nhttp://fox.example/den?utm_source=x\n"
         "https://news.fox.example/\nftp://files.fox.example/f",
         {"https://www.fox.example/den/", "https://news.fox.example/"},
         "Only http and https links are launched"},
        {"a result under one domain with another domain",
         kDomains,
         {{2}, {0, 1}},
         "https://blog.other.example/\nhttps://news.fox.example/",
         {"https://news.fox.example/", "https://blog.other.example/"},
         ""},
        {"a domain and one of its own results: each row once",
         kDomains,
         {{0, 0}, {0}},
         "https://www.fox.example/den/\nhttp://fox.example/den?utm_source=x\n"
         "https://news.fox.example/\nftp://files.fox.example/f",
         {"https://www.fox.example/den/", "https://news.fox.example/"},
         "Only http and https links are launched"},
    };
    for (const auto& c : cases) {
        OneEngineWindow window;
        WindowUnderTest& w = window.w;
        AddRows(w, kRows);
        ShowView(w, c.view);
        SelectLines(w, c.picked);
        QGuiApplication::clipboard()->setText("before");
        Click(w, "btnCopy");
        QCOMPARE(QGuiApplication::clipboard()->text(), c.copied);
        Click(w, "btnLaunch");
        QCOMPARE(Opened(w), c.opens);
        QCOMPARE(w.window->StatusText(), c.status);
        QCOMPARE(RowUrls(w).size(), kRows.size());
        if (QTest::currentTestFailed()) {
            qWarning("case: %s", c.name);
            return;
        }
    }
}

void MergedCommandsTest::deleteRemovesTheLinesRowsEverywhere() {
    const struct {
        const char* name;
        View view;
        std::vector<LinePick> picked;
        std::vector<std::string> rowsLeft;
        QStringList linesLeft;
        QString counts;
    } cases[] = {
        {"a result's line",
         kMerged,
         {{0}},
         {"https://blog.other.example/", "https://news.fox.example/", "https://bare.example/",
          "ftp://files.fox.example/f"},
         {"Other", "Fox news", "Bare", "Files"},
         "4 results"},
        {"a domain",
         kDomains,
         {{0}},
         {"https://blog.other.example/", "https://bare.example/"},
         {"bare.example", "other.example"},
         "2 domains"},
        {"a result of a domain: the domain keeps the others",
         kDomains,
         {{0, 0}},
         {"https://blog.other.example/", "https://news.fox.example/", "https://bare.example/",
          "ftp://files.fox.example/f"},
         {"fox.example", "bare.example", "other.example"},
         "3 domains"},
        {"every line: the list is emptied",
         kMerged,
         {{0}, {1}, {2}, {3}, {4}},
         {},
         {},
         "0 results"},
    };
    for (const auto& c : cases) {
        OneEngineWindow window;
        WindowUnderTest& w = window.w;
        const std::vector<RowId> ids = AddRows(w, kRows);
        ShowView(w, c.view);
        SelectLines(w, c.picked);
        Click(w, "btnDel");
        QCOMPARE(RowUrls(w), c.rowsLeft);
        // At once, not at the view's next remake.
        QCOMPARE(Titles(*Merged(w)->model()), c.linesLeft);
        QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), c.counts);
        // The details went with their rows; those left keep theirs.
        const ResultList& rows = w.window->Core().Rows();
        for (size_t k = 0; k < ids.size(); ++k) {
            const std::optional<size_t> row = rows.IndexOf(ids[k]);
            QCOMPARE(rows.DetailsOf(ids[k]).has_value(), row.has_value());
            if (row) {
                QCOMPARE(rows.DetailsAt(*row)->Title, kRows[k].details->Title);
            }
        }
        ShowView(w, kMerged);
        ShowView(w, kDomains);
        w.Find<QComboBox>("cbView")->setCurrentIndex(0);
        QCOMPARE(w.Find<ResultView>("lvResults")->model()->rowCount(), int(c.rowsLeft.size()));
        if (QTest::currentTestFailed()) {
            qWarning("case: %s", c.name);
            return;
        }
    }
}

void MergedCommandsTest::keysAndDoubleClick() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    ShowActive(w);
    AddRows(w, kRows);
    ShowView(w, kDomains);
    MergedView* view = Merged(w);
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    SelectLines(w, {{2}}); // other.example
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("https://blog.other.example/"));

    // A double click on a domain's line opens it to its results and launches nothing.
    const QModelIndex fox = LineIndex(w, {0});
    QVERIFY(!view->isExpanded(fox));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fox).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(fox).center());
    QTRY_VERIFY(view->isExpanded(fox));
    QVERIFY(w.opened.empty());
    // On a result's line it launches that result.
    const QModelIndex news = LineIndex(w, {0, 1});
    QCOMPARE(LineTitle(*view->model(), news), QString("Fox news"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(news).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(news).center());
    QCOMPARE(Opened(w), QStringList{"https://news.fox.example/"});

    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(RowUrls(w).size(), kRows.size() - 1);
    QVERIFY(!w.window->Core().Rows().ContainsUrl("https://news.fox.example/"));
    QCOMPARE(Titles(*view->model(), LineIndex(w, {0})), (QStringList{"Fox dens", "Files"}));
}

void MergedCommandsTest::contextMenuActsOnTheLinesSeen() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    ShowActive(w);
    AddRows(w, kRows);
    ShowView(w, kMerged);
    const QStringList entries = {
        "&Launch", "&Copy", "&Exclude", "&Delete", "&Verify selected", "&Rank over the runs..."};

    // A click on a selected line keeps the selection; outside it, picks that line alone.
    SelectLines(w, {{0}, {2}});
    QCOMPARE(UseMenu(w, {2}, "&Copy"), entries);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("https://www.fox.example/den/\nhttp://fox.example/den?utm_source=x\n"
                     "https://news.fox.example/"));
    QCOMPARE(UseMenu(w, {1}, "&Launch"), entries);
    QCOMPARE(Opened(w), QStringList{"https://blog.other.example/"});

    // Rows that arrive while the menu is open (a search) do not remake the lines under it:
    // Delete takes the line that was clicked, and the lines are remade once it closes.
    ShowView(w, kDomains);
    UseMenu(w, {2}, "&Delete", [&] {
        AddRows(w, {{"Bing", "https://zoo.example/", Found(3, "Zoo", {{"Bing", 3}})}});
        QTest::qWait(800); // beyond the view's remake delay
        QCOMPARE(Titles(*Merged(w)->model()),
                 (QStringList{"fox.example", "bare.example", "other.example"}));
    });
    QVERIFY(!w.window->Core().Rows().ContainsUrl("https://blog.other.example/"));
    QCOMPARE(Titles(*Merged(w)->model()),
             (QStringList{"fox.example", "bare.example", "zoo.example"}));
    QCOMPARE(w.Find<QLabel>("sbarCounts")->text(), QString("3 domains"));
}

void MergedCommandsTest::excludeVerifyAndChartTakeTheLinesRows() {
    OneEngineWindow window({"ads"});
    WindowUnderTest& w = window.w;
    ShowActive(w);
    // A port that refuses at once: a verified row fails quickly. The first two rows are one
    // result (the fragment is no part of it).
    AddRows(w, {{"Bing", "http://127.0.0.1:1/a", Found(1, "A", {{"Bing", 1}, {"Yahoo", 2}})},
                {"Bing", "http://127.0.0.1:1/b", Found(2, "B", {{"Bing", 2}})},
                {"Yahoo", "http://127.0.0.1:1/a#top", Found(2, "A", {{"Bing", 1}, {"Yahoo", 2}})}});
    ShowView(w, kMerged);
    QCOMPARE(Titles(*Merged(w)->model()), (QStringList{"A", "B"}));

    UseMenu(w, {0}, "&Verify selected");
    const ResultList& rows = w.window->Core().Rows();
    QCOMPARE(rows.At(0).Status, std::string("Failed"));
    QCOMPARE(rows.At(1).Status, std::string("Pending"));
    QCOMPARE(rows.At(2).Status, std::string("Failed"));

    {
        ExcludeAnswerer answerer(w.window.get());
        UseMenu(w, {0}, "&Exclude");
        QCOMPARE(answerer.Answered(), 2);
    }
    QCOMPARE(ReadFile(window.folder.File("exclude.lst")),
             std::string("ads\r\nhttp://127.0.0.1:1/a\r\nhttp://127.0.0.1:1/a#top\r\n"));
    QCOMPARE(rows.Count(), size_t(3)); // Exclude leaves the rows

    // The commands of one row take the line's first row.
    SelectLines(w, {{0}});
    QCOMPARE(w.window->SelectedRows(), (std::vector<int>{0, 2}));
    QCOMPARE(w.window->SelectedRow(), 0);
    SelectLines(w, {{1}});
    QCOMPARE(w.window->SelectedRow(), 1);
    Merged(w)->clearSelection();
    QCOMPARE(w.window->SelectedRow(), -1);
}

void MergedCommandsTest::rowsGoneSinceTheLinesWereMadeArePassedOver() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    AddRows(w, kRows);
    ShowView(w, kMerged);
    SelectLines(w, {{0}, {1}});
    // Rows deleted and added by the core before the view is remade: the lines still name the
    // rows they were made of, by id.
    ResultList& rows = w.window->Core().Rows();
    rows.Remove(0);
    AddRows(w, {{"Bing", "https://late.example/", Found(5, "Late", {{"Bing", 5}})}});
    QCOMPARE(Titles(*Merged(w)->model()).size(), 5); // not remade yet
    Click(w, "btnCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("https://blog.other.example/\nhttp://fox.example/den?utm_source=x"));
    Click(w, "btnLaunch");
    // The result's page is that of its first row still listed.
    QCOMPARE(Opened(w),
             (QStringList{"http://fox.example/den?utm_source=x", "https://blog.other.example/"}));
    Click(w, "btnDel");
    QCOMPARE(RowUrls(w),
             (std::vector<std::string>{"https://news.fox.example/", "https://bare.example/",
                                       "ftp://files.fox.example/f", "https://late.example/"}));
}

void MergedCommandsTest::openDomainsAndPickedLinesOutliveARemake() {
    OneEngineWindow window;
    WindowUnderTest& w = window.w;
    AddRows(w, kRows);
    ShowView(w, kDomains);
    MergedView* view = Merged(w);
    SelectLines(w, {{0, 1}, {2}}); // news under fox.example, and other.example
    QVERIFY(view->isExpanded(LineIndex(w, {0})));
    // A search adds a result to a domain, and a domain.
    AddRows(w, {{"Bing", "https://fox.example/tail", Found(6, "Fox tail", {{"Bing", 6}})},
                {"Bing", "https://zoo.example/", Found(3, "Zoo", {{"Bing", 3}})}});
    QTRY_COMPARE(view->model()->rowCount(), 4);
    QVERIFY(view->isExpanded(LineIndex(w, {0})));
    QCOMPARE(Titles(*view->model(), LineIndex(w, {0})),
             (QStringList{"Fox dens", "Fox news", "Fox tail", "Files"}));
    QVERIFY(!view->isExpanded(LineIndex(w, {1})));
    Click(w, "btnCopy");
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("https://blog.other.example/\nhttps://news.fox.example/"));
    // A domain closed stays closed; the other view starts with every domain closed.
    view->collapse(LineIndex(w, {0}));
    AddRows(w, {{"Bing", "https://yak.example/", Found(7, "Yak", {{"Bing", 7}})}});
    QTRY_COMPARE(view->model()->rowCount(), 5);
    QVERIFY(!view->isExpanded(LineIndex(w, {0})));
    view->expand(LineIndex(w, {1}));
    ShowView(w, kMerged);
    ShowView(w, kDomains);
    AddRows(w, {{"Bing", "https://elk.example/", Found(8, "Elk", {{"Bing", 8}})}});
    QTRY_COMPARE(view->model()->rowCount(), 6);
    for (int line = 0; line < 6; ++line) {
        QVERIFY(!view->isExpanded(LineIndex(w, {line})));
    }
}

int main(int argc, char* argv[]) {
    return RunGuiTest<MergedCommandsTest>(argc, argv);
}

#include "merged_commands_gui_test.moc"
