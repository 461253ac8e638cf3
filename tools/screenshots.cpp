// Pictures of the window as a user sees it: every page of the command strip, with a few result
// rows, and every dialog, written as PNG files into the folder named on the command line. Run
// it under the offscreen platform; --scale 2 (or QT_SCALE_FACTOR=2) and --dark show the other
// looks.
//   vestrel_screenshots OUT_FOLDER [--dark] [--scale FACTOR]
#include "gui/common/dialogs.h"
#include "gui/common/editor_support_dialog.h"
#include "gui/engines/engine_edit_dialog.h"
#include "gui/engines/engine_editor_dialog.h"
#include "gui/exclusions/exclude_link_dialog.h"
#include "gui/exclusions/exclusion_editor_dialog.h"
#include "gui/search/compare_dialog.h"
#include "gui/search/history_dialog.h"
#include "gui/search/last_run_dialog.h"
#include "gui/search/learn_results_dialog.h"
#include "gui/search/rank_chart_dialog.h"
#include "gui/window/about_dialog.h"
#include "gui/window/main_window.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "gui/window/window_fixture.h"
#include "history/run_history.h"
#include "search/harvest/harvest.h"
#include "web/registrable_domain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>

namespace {

using namespace vestrel;

// The two-argument setColor gives a role the same colour in the active, inactive and disabled
// groups, so greyed-out text looks like enabled text in the dark pictures.
QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    dark.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    // As a dark desktop theme sets them: links light enough to read on the dark window.
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    dark.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    return dark;
}

// The suffix added to the name makes Qt write PNG. A failed save is only reported on stderr and
// the run goes on, so one bad file name doesn't cost the remaining pictures, and the exit code
// doesn't tell of it.
void SavePicture(const QPixmap& picture, const QDir& out, const QString& name) {
    const QString path = out.filePath(name + ".png");
    if (!picture.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    }
}

// grab() renders the widget with its child widgets but not other top-level windows, which is why
// menus, tooltips and dialogs need pictures of their own.
void Save(QWidget& widget, const QDir& out, const QString& name) {
    SavePicture(widget.grab(), out, name);
}

// The window with the row menu a right click on `line` of the view opens, drawn where it
// stands: a menu is a window of its own, so the window's picture lacks it.
void SaveWithRowMenu(QWidget& window, QAbstractItemView& view, const QModelIndex& line,
                     const QDir& out, const QString& name) {
    // The timer is armed before the signal is sent, so the picture can still be taken if the menu
    // holds the sender in its own event loop. The name is captured by copy, because the caller's
    // temporary string may be gone when the timer fires; the window and the folder are captured by
    // reference and must live longer than that.
    QTimer::singleShot(100, &window, [&window, &out, name] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            QPixmap picture = window.grab();
            QPainter painter(&picture);
            // The difference of the two global origins is the menu's place inside the window: a
            // menu at (300, 220) over a window at (100, 50) is drawn at (200, 170). The picture
            // keeps the window's size, so any part of the menu hanging over the edge is cut off.
            painter.drawPixmap(menu->mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()),
                               menu->grab());
            // The painter has to let go of the pixmap before it is saved.
            painter.end();
            SavePicture(picture, out, name);
            // Closing the popup also ends an event loop it may be running, so that the emit below
            // can return.
            menu->close();
        } else {
            std::fprintf(stderr, "no menu for %s\n", qPrintable(name));
        }
    });
    // The signal is sent by hand in place of a right click. Its position is in the viewport's
    // coordinates, the same ones visualRect uses, so the line should be scrolled into view.
    emit view.customContextMenuRequested(view.visualRect(line).center());
}

} // namespace

int main(int argc, char* argv[]) {
    // Qt reads the platform when the application object is built, so this has to come first. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The settings the window restores and saves stay in a folder of their own, never the user's.
    QTemporaryDir configHome;
    // Set before any settings are opened. The folder object is declared ahead of the application
    // and the window, so it is destroyed after them and still exists for settings written while
    // they close.
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    // The scale must be known before the application starts.
    for (int i = 1; i + 1 < argc; ++i) {
        // The loop stops one short of the end, so argv[i + 1] exists and a trailing --scale
        // without a factor is ignored. A factor given here replaces a QT_SCALE_FACTOR from the
        // environment, and the last one given wins.
        if (QByteArray(argv[i]) == "--scale") {
            qputenv("QT_SCALE_FACTOR", argv[i + 1]);
        }
    }
    // Qt takes the options it knows itself, such as -platform, out of the arguments, so the list
    // read next holds the program's own.
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: vestrel_screenshots OUT_FOLDER [--dark] [--scale FACTOR]\n");
        return 2;
    }
    // The folder is taken by position and must come before the options, which are looked up by
    // name. mkpath also creates missing parent folders and accepts a folder that already exists.
    const QDir out(args[1]);
    QDir().mkpath(out.path());
    if (args.contains("--dark")) {
        // Fusion draws its controls from the palette, while native styles may ignore parts of it.
        // Both calls come before any widget is built, so the window starts out in the dark look.
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(DarkPalette());
    }

    const test::ProgramFolder folder;
    // The rows, the search report and the recorded runs further down use these engine names, so a
    // name changed here should be changed there too.
    folder.WriteEngines({"DuckDuckGo,https://html.duckduckgo.com/html/?q=,@",
                         "Bing,https://www.bing.com/search?q=,@",
                         "Brave,https://search.brave.com/search?q=,@",
                         "Mojeek,https://www.mojeek.com/search?q=,@",
                         "Wikipedia,https://en.wikipedia.org/w/index.php?search=,&fulltext=1",
                         "Yahoo,https://search.yahoo.com/search?p=,@"});
    folder.WriteExclusions({});
    test::WindowUnderTest w(folder);
    w.Start();
    // This is the window's own list, not a copy: rows added or removed through the reference show
    // up in the pictures that follow.
    ResultList& rows = w.window->Core().Rows();
    // Append returns the id by which SetDetails finds the row again. The three rows carry one
    // state each, Passed, Failed and Pending, so the pictures show every one of these icons.
    const RowId wikipedia = rows.Append(ResultRow{
        "Bing", "blue whales", "https://en.wikipedia.org/wiki/Blue_whale", "Passed", kImagePassed});
    rows.SetDetails(wikipedia, {1,
                                1,
                                "Blue whale - Wikipedia",
                                "The blue whale (Balaenoptera musculus) is a marine mammal and a "
                                "baleen whale. Reaching a maximum confirmed length of 29.9 "
                                "metres and weighing up to 199 tonnes, it is the largest animal "
                                "known ever to have existed.",
                                {{"Bing", 1}, {"Brave", 2}, {"Mojeek", 1}}});
    const RowId wwf = rows.Append(ResultRow{"Brave", "blue whales",
                                            "https://www.worldwildlife.org/species/blue-whale",
                                            "Failed", kImageFailed});
    rows.SetDetails(wwf, {1,
                          1,
                          "Blue Whale | Species | WWF",
                          "Blue whales are the largest animals ever known to have lived on Earth.",
                          {{"Brave", 1}}});
    const RowId oceana =
        rows.Append(ResultRow{"Mojeek", "blue whales", "https://oceana.org/marine-life/blue-whale/",
                              "Pending", kImagePending});
    // The first number repeats the rank that the row's own engine has in the list at the end: here
    // 2, as in {"Mojeek", 2}. Keep the two equal when changing the sample rows.
    rows.SetDetails(oceana, {2,
                             1,
                             "Blue Whale | Oceana",
                             "The blue whale is the largest animal on the planet.",
                             {{"Mojeek", 2}}});
    w.window->show();
    auto* pages = w.Find<QTabWidget>("pcMain");
    for (int i = 0; i < pages->count(); ++i) {
        // Pending layout and paint events are run after each switch, or the grab could show a page
        // not yet laid out. The file name joins the index, counted from 0, and the tab's label, so
        // a first tab labelled Engines would give window-0-Engines.png.
        pages->setCurrentIndex(i);
        QApplication::processEvents();
        Save(*w.window, out, QString("window-%1-%2").arg(i).arg(pages->tabText(i)));
    }
    // The details' columns shown beside the row's, and a row's tooltip with its snippet.
    if (auto* view = w.Find<ResultView>("lvResults")) {
        pages->setCurrentIndex(2);
        view->SetShownColumns({"Engine", "URL", "Rank", "Title", "Found by"});
        QApplication::processEvents();
        Save(*w.window, out, "window-details-columns");
        // The text comes from the model's tooltip role, which is what a hovering mouse would show;
        // no mouse moves here, so the tooltip is opened by hand.
        const QModelIndex cell = view->model()->index(0, ResultModel::kTitle);
        QToolTip::showText(view->viewport()->mapToGlobal(view->visualRect(cell).center()),
                           cell.data(Qt::ToolTipRole).toString(), view->viewport());
        QApplication::processEvents();
        // QTipLabel is a private class of Qt, so the tooltip can only be recognised by its class
        // name among the top-level widgets. The visibility test passes over a label that is
        // already hidden.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->inherits("QTipLabel") && top->isVisible()) {
                Save(*top, out, "window-row-tooltip");
            }
        }
        QToolTip::hideText();
        view->SetShownColumns({});
    }
    // The merged view and the domains' view of the same rows, one domain opened.
    if (auto* views = w.Find<QComboBox>("cbView")) {
        // This fourth row shares wikipedia.org with the first one, so the view by domain has a
        // group of two rows to open. It is taken out again at the end of the block.
        const RowId whale =
            rows.Append(ResultRow{"Yahoo", "blue whales", "https://en.wikipedia.org/wiki/Whale",
                                  "Pending", kImagePending});
        rows.SetDetails(whale, {4, 1, "Whale - Wikipedia", "", {{"Yahoo", 4}, {"Bing", 6}}});
        views->setCurrentIndex(1);
        QApplication::processEvents();
        Save(*w.window, out, "window-merged");
        // The same tree serves the merged view (index 1) and the view by domain (index 2); without
        // it, the two window pictures are still taken and only the menus are left out.
        auto* merged = w.Find<QTreeView>("tvMerged");
        if (merged != nullptr) {
            SaveWithRowMenu(*w.window, *merged, merged->model()->index(1, 1), out,
                            "window-merged-menu");
        }
        views->setCurrentIndex(2);
        // The index is asked for again after the switch, since one taken from the merged view need
        // not be valid any more. Expanding the first group shows the rows beneath it.
        if (merged != nullptr) {
            merged->expand(merged->model()->index(0, 0));
        }
        QApplication::processEvents();
        Save(*w.window, out, "window-by-domain");
        if (merged != nullptr) {
            SaveWithRowMenu(*w.window, *merged, merged->model()->index(0, 0), out,
                            "window-by-domain-menu");
            merged->clearSelection();
        }
        views->setCurrentIndex(0);
        // Removal is by position, so this hits the Yahoo row only as long as nothing is appended
        // after it. Three rows remain, as before the block.
        rows.Remove(rows.Count() - 1);
    }

    // The dialogs, each shown as it opens (without its own event loop) and pictured.
    const auto shoot = [&out](QWidget& dialog, const QString& name) {
        // show() returns at once, where exec() would wait for a user. The events must run before
        // the grab so that the dialog is laid out, and hiding it keeps it from lying over the next
        // one.
        dialog.show();
        QApplication::processEvents();
        Save(dialog, out, name);
        dialog.hide();
    };
    const DialogReporter reporter = MessageBoxReporter("Vestrel");
    {
        // Each dialog lives in a block of its own and has the window as its parent. It must be
        // destroyed before the window, or the parent would try to delete an object on the stack.
        TfrmVestrelEngineEditor editor(w.window->Core().Paths().EditorEngineListPath(), reporter,
                                       w.window.get());
        shoot(editor, "dialog-engine-editor");
    }
    {
        TfrmEngineEdit edit(w.window.get());
        shoot(edit, "dialog-engine-edit");
    }
    {
        TfrmExEdit editor(w.window->Core().Paths().ExclusionPath(), reporter, w.window.get());
        shoot(editor, "dialog-exclusion-editor");
    }
    {
        TfrmExcludeLink link(w.window.get());
        shoot(link, "dialog-exclude-link");
    }
    {
        TfrmAbout about(w.window.get());
        shoot(about, "dialog-about");
    }
    {
        // Learn results on a page of three results and a pager, two results ticked and the
        // "Next" link taken as the next page's.
        KeptPage page;
        page.Engine = "Mojeek";
        page.Phrase = "blue whales";
        // The call returns the links and fills page.Contexts through the pointer, so both come
        // from the same markup. The page has six links in this order: About, three results, the
        // pager's 2 and Next.
        page.Links = HarvestPage(
            "<a class=nav href=/about>About</a><ul class=results>"
            "<li><h2><a class=title href=https://en.wikipedia.org/wiki/Blue_whale>Blue whale</a>"
            "</h2></li><li><h2><a class=title href=https://oceana.org/blue-whale/>Oceana</a>"
            "</h2></li><li><h2><a class=title href=https://www.nationalgeographic.com/blue-whale>"
            "Nat Geo</a></h2></li></ul><div class=pagination><a href=/search?q=blue+whales&s=11>2"
            "</a><a class=next href=/search?q=blue+whales&s=11>Next</a></div>",
            "https://www.mojeek.com", &page.Contexts);
        TfrmLearnResults learn(page, {}, {"https://en.wikipedia.org/wiki/Blue_whale"},
                               folder.File("profiles.lst"), reporter, w.window.get());
        // Items count from 0, so with the page's order kept, About is 0, Blue whale 1 and Oceana
        // 2.
        learn.lbLinks->topLevelItem(2)->setCheckState(TfrmLearnResults::kTextColumn, Qt::Checked);
        // The last entry is made current before the button is clicked, since the click takes no
        // link as an argument. Next must therefore stay the last link in the markup.
        learn.lbLinks->setCurrentItem(
            learn.lbLinks->topLevelItem(learn.lbLinks->topLevelItemCount() - 1));
        learn.btnNextPage->click();
        shoot(learn, "dialog-learn-results");
    }
    // The settings dialog belongs to the window already and is found by its object name; if there
    // is none, its picture is skipped.
    if (auto* settings = w.window->findChild<QDialog*>("dlgSettings")) {
        shoot(*settings, "dialog-settings");
    }
    {
        // The box is built as an object because the static QMessageBox functions run their own
        // event loop and would not return until someone answered.
        QMessageBox box(
            QMessageBox::Warning, "blue whales.vsrk", "Save changes to blue whales.vsrk?",
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, w.window.get());
        shoot(box, "dialog-save-changes");
    }
    {
        QMessageBox box(QMessageBox::Warning, "Vestrel", "Discard the changes to the engine list?",
                        QMessageBox::Discard | QMessageBox::Cancel, w.window.get());
        shoot(box, "dialog-discard-changes");
    }
    {
        QMessageBox box(QMessageBox::Critical, "Vestrel",
                        "Cannot open file /usr/lib/vestrel/Vestrel.lst.", QMessageBox::Ok);
        shoot(box, "dialog-error");
    }
    {
        // The list editors' question on OK when another program changed the list meanwhile.
        QTimer::singleShot(0, [&] {
            // The timer is set before the question is asked, because a modal box holds the call
            // until it is answered. The timeout of 0 fires once the box's event loop runs;
            // reject() then ends that loop and lets the program go on.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Save(*box, out, "dialog-list-changed");
                box->reject();
            }
        });
        AskListChangedBox(w.window.get(), "Vestrel",
                          "The engine list was changed by another program.");
    }
    {
        // The question at start-up after a run was cut short.
        QTimer::singleShot(0, [&] {
            // The same arrangement as for the changed list: picture the box from inside its own
            // loop, then dismiss it.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Save(*box, out, "dialog-restore-run");
                box->reject();
            }
        });
        QtDialogs(w.window.get())
            .AskRestoreRun(
                "Vestrel",
                "Vestrel was closed during a search. Restore the 214 rows found and go on?");
    }
    // The "Last run" report as a search with two failing engines leaves it.
    RunReport report;
    // Page is not a parameter and keeps its default, so an entry for a later page has to set it
    // afterwards. Inside the lambda, the name means the local struct, not the lambda.
    const auto outcome = [](const char* engine, EngineVerdict verdict, int status,
                            std::uint64_t bytes, size_t links, size_t rowCount, const char* reason,
                            int retries) {
        EngineOutcome outcome;
        outcome.Engine = engine;
        outcome.Phrase = "blue whales";
        outcome.Verdict = verdict;
        outcome.Status = status;
        outcome.PageBytes = bytes;
        outcome.Links = links;
        outcome.Rows = rowCount;
        outcome.Reason = reason;
        outcome.Retries = retries;
        return outcome;
    };
    report.Add(outcome("DuckDuckGo", EngineVerdict::Answered, 200, 31 * 1024, 62, 24, "", 0));
    report.Add(outcome("Bing", EngineVerdict::Blocked, 429, 0, 0, 0, "HTTP 429", 2));
    report.Add(outcome("Brave", EngineVerdict::Answered, 200, 210 * 1024, 88, 19, "", 0));
    // The second Brave entry has the same engine and phrase as the one before it; the page number
    // tells them apart.
    EngineOutcome second =
        outcome("Brave", EngineVerdict::Answered, 200, 190 * 1024, 84, 17, "", 0);
    second.Page = 2;
    report.Add(second);
    // Blocked does not depend on the HTTP status: this engine answered 200 but sent a CAPTCHA
    // page, while Bing was blocked with 429.
    report.Add(outcome("Mojeek", EngineVerdict::Blocked, 200, 4 * 1024, 3, 0, "CAPTCHA page", 0));
    report.Add(outcome("Wikipedia", EngineVerdict::Answered, 200, 96 * 1024, 240, 31, "", 0));
    report.Add(outcome("Yahoo", EngineVerdict::Failed, 0, 0, 0, 0, "cannot resolve host", 0));
    // The text comes from the report alone. Its entries add up to 24 + 19 + 17 + 31 = 91 rows,
    // while the window's list still holds the three sample rows.
    w.window->SetStatusText(report.CompletionText());
    // The phrase the rows were found for, as the user typed it.
    w.Find<QLineEdit>("txtKeywords")->setText("blue whales");
    pages->setCurrentIndex(2);
    QApplication::processEvents();
    Save(*w.window, out, "window-after-search");
    TfrmLastRun dialog(report, w.window.get());
    dialog.show();
    QApplication::processEvents();
    Save(dialog, out, "last-run");

    // Three recorded runs of the same phrase, a day apart: History, Compare and the rank chart.
    {
        // The runs go into the window's own history file, so that the window can find them by id
        // when it is asked to compare.
        RunHistory history(w.window->HistoryFile());
        // The order within a day is the rank order. The noaa page climbs from 4 to 3 to 2, oceana
        // drops out on the third day and nationalgeographic is new there, so the comparison has
        // moved, gone and new results to show.
        const std::vector<std::vector<const char*>> days = {
            {"en.wikipedia.org/wiki/Blue_whale", "www.worldwildlife.org/species/blue-whale",
             "oceana.org/marine-life/blue-whale", "www.fisheries.noaa.gov/species/blue-whale"},
            {"www.worldwildlife.org/species/blue-whale", "en.wikipedia.org/wiki/Blue_whale",
             "www.fisheries.noaa.gov/species/blue-whale", "oceana.org/marine-life/blue-whale"},
            {"en.wikipedia.org/wiki/Blue_whale", "www.fisheries.noaa.gov/species/blue-whale",
             "www.nationalgeographic.com/animals/mammals/facts/blue-whale",
             "www.worldwildlife.org/species/blue-whale"}};
        for (size_t day = 0; day < days.size(); ++day) {
            RunRecord run;
            // The times are in seconds and 86400 of them make a day, so the three runs start
            // exactly one day apart; each lasts 40 seconds.
            run.Summary.Started = 1798700000 + std::int64_t(day) * 86400;
            run.Summary.Ended = run.Summary.Started + 40;
            run.Summary.Phrases = {"blue whales"};
            run.Summary.Engines = {{"Bing", "https://www.bing.com/search?q=", ""},
                                   {"Brave", "https://search.brave.com/search?q=", ""}};
            run.Summary.Outcome = kRunCompleted;
            for (const char* engine : {"Bing", "Brave"}) {
                for (size_t i = 0; i < days[day].size(); ++i) {
                    // Bing keeps the listed order and Brave's is rotated by the day, so the
                    // engines disagree from the second run on. The Wikipedia page ranks 1, 2, 1 at
                    // Bing but 1, 1, 3 at Brave: on day 2, Brave's i = 2 gives (2 + 2) % 4 = 0,
                    // its place in the list.
                    const size_t at =
                        std::string(engine) == "Bing" ? i : (i + day) % days[day].size();
                    // The rank is i + 1, since ranks start at 1 and the index at 0; the 1 after it
                    // is the same for every row.
                    run.Rows.push_back(
                        {{engine, "blue whales", std::string("https://") + days[day][at], "Pending",
                          kImagePending},
                         int(i + 1),
                         1,
                         {},
                         {},
                         {}});
                }
            }
            history.Record(run);
        }
        // Built after the runs are recorded, as it is handed only the file's path and not the
        // history object.
        TfrmHistory runs(w.window->HistoryFile(), w.window.get());
        runs.show();
        QApplication::processEvents();
        Save(runs, out, "history");
        const std::vector<RunSummary> listed = history.ListRuns();
        // The names stand for the two ends of the list as ListRuns orders it. The runs recorded
        // above keep the list from being empty, which front() and back() need.
        const RunRecord first = history.Load(listed.front().Id);
        const RunRecord last = history.Load(listed.back().Id);
        // The last run listed in the window, marked against the first; the gone results apart.
        ResultList& shown = w.window->Core().Rows();
        // This is the same list that rows refers to, so the sample rows go away here and their ids
        // must not be used from now on.
        shown.Clear();
        std::vector<ResultRow> lastRows;
        std::vector<std::optional<ResultDetails>> lastDetails;
        for (const RecordedRow& row : last.Rows) {
            // Both vectors grow in step, so the details at a position belong to the row at that
            // position.
            lastRows.push_back(row.Row);
            lastDetails.push_back(DetailsOf(row));
        }
        shown.AppendRows(std::move(lastRows), &lastDetails);
        // The rows must be in the list before this call, because they are what gets marked against
        // the other run.
        w.window->CompareWithRun(first.Summary.Id);
        QApplication::processEvents();
        Save(*w.window, out, "window-compare");
        TfrmCompare compare(MarkRows(shown, first), {}, w.window.get());
        compare.show();
        QApplication::processEvents();
        Save(compare, out, "compare");
        w.window->ClearCompare();
        const std::string url = "https://en.wikipedia.org/wiki/Blue_whale";
        const std::string domain = RegistrableDomainOf(url); // as the window charts it
        // The ranks are read twice for the same phrase, once for the exact address and once for
        // its domain, here wikipedia.org. The phrase has to match the one stored in the runs
        // above.
        TfrmRankChart chart(url, domain, history.Ranks(url, "blue whales"),
                            history.Ranks(domain, "blue whales"), w.window.get());
        chart.show();
        QApplication::processEvents();
        Save(chart, out, "rank-chart");
        // Ticking the box switches the open chart from the address to the domain, so one dialog
        // gives both pictures; the events must run in between for the chart to be redrawn.
        if (auto* byDomain = chart.findChild<QCheckBox*>("chkRankDomain")) {
            byDomain->setChecked(true);
            QApplication::processEvents();
            Save(chart, out, "rank-chart-domain");
        }
    }
    return 0;
}
