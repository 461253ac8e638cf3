// The main window's controls as the user meets them: names, captions, hints, pictures and
// sizes; the result list's model and view; the busy animation.
#include "gui/window/busy_animation.h"
#include "gui/window/command_button.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/main_window.h"
#include "gui/window/pictures.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>

using namespace vestrel;
using namespace vestrel::test;

namespace {

// StartedWindow writes these lines to the engine list before the window starts.
// enginesAndToolsPages expects a picker row for each line, so a third engine here means changing
// the count of 2 there.
const std::vector<std::string> kEngines = {"Alpha,http://alpha.example/?q=,@",
                                           "Beta,http://beta.example/?q=,@"};

// Renders the icon at the command picture size in the given mode. QImage equality also compares
// the pixel format, so the result is converted to ARGB32, as the expected pictures in
// commandButtons are.
QImage Image(const QIcon& icon, QIcon::Mode mode) {
    return icon.pixmap(kCommandPictureSize, kCommandPictureSize, mode)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

// A pixel is grey when red, green and blue are equal: (90, 90, 90) passes, while (90, 90, 91)
// fails on the second comparison. Alpha is not looked at. An image without pixels counts as grey,
// so the caller must check by other means that there is a picture.
bool IsGrey(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) {
                return false;
            }
        }
    }
    // Reached when no pixel broke the rule, and also when there were no pixels to check.
    return true;
}

// The tab page that holds `widget`.
int PageOf(QTabWidget* tabs, QWidget* widget) {
    // The widget may sit at any depth inside the page, such as in a group box. A page is not its
    // own ancestor, so passing a page itself gives -1.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(widget)) {
            return i;
        }
    }
    // No page number is negative, so a widget outside the tabs fails the caller's comparison.
    return -1;
}

// Gathers QLabel texts at any depth under `page`, hidden and empty labels included, in the order
// of the object tree. Captions of check boxes and buttons are not labels and do not appear.
QStringList LabelTexts(QWidget* page) {
    QStringList texts;
    for (const QLabel* label : page->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

} // namespace

// Qt Test runs the private slots as tests, with commandButtons_data supplying the rows for
// commandButtons. The class has no fields: a test that needs the window builds a StartedWindow
// with a temporary folder of its own, while pictures, resultModel and busyAnimation work on their
// objects directly. Tests can therefore run alone or in another order.
class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again before each data row, so the starting
    // values checked below are read after the settings were cleared.
    void init() { ClearSettings(); }

    void window();
    void commandButtons_data();
    void commandButtons();
    void searchPage();
    void enginesAndToolsPages();
    void pictures();
    void resultListColumnsFollowTheWidth();
    void hoveredRowIsUnderlinedWithAHandCursor();
    void resultModel();
    void busyAnimation();
};

// Checks what holds before the window is shown first, then shows it, because the order from top to
// bottom needs a finished layout.
void WindowLayoutTest::window() {
    StartedWindow started(kEngines);
    // `started` owns both the window and its folder; this is a short name for the window part and
    // must not outlive it.
    WindowUnderTest& w = started.w;
    QCOMPARE(w.window->objectName(), QString("frmVestrel"));
    QCOMPARE(w.window->windowTitle(), QString("Vestrel"));
    // Read before show(), while no window manager can have changed the size.
    QCOMPARE(w.window->size(), QSize(718, 500));

    auto* tabs = w.Find<QTabWidget>("pcMain");
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) {
        titles << tabs->tabText(i);
    }
    // The order matters beyond this test: the page numbers used with PageOf count these tabs from
    // 0, so File is 0, Search is 2 and Help is 5.
    QCOMPARE(titles, (QStringList{"File", "Edit", "Search", "Engines", "Tools", "Help"}));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(w.Find<QWidget>("pnlStrip")->height(), 113);
    QCOMPARE(w.Find<QWidget>("pnlAnimation")->width(), 73);
    QVERIFY(w.Find<QWidget>("pnlAnimation")->isAncestorOf(w.Find<BusyAnimation>("sysAni")));
    QCOMPARE(w.Find<BusyAnimation>("sysAni")->size(), QSize(68, 68));
    QCOMPARE(w.Find<QProgressBar>("pbar")->height(), 16);
    // QMainWindow::statusBar() creates a bar when there is none. Comparing the pointers shows that
    // the bar named "sbar" is the window's own and not a second one.
    QVERIFY(w.Find<QStatusBar>("sbar") == w.window->statusBar());
    QVERIFY(w.window->StatusText().isEmpty());

    // Top to bottom: strip, result list, progress bar, status bar.
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    // The widgets may have different parents, so their tops are mapped to the window's coordinates
    // before they are compared.
    const auto top = [&](const char* name) {
        QWidget* widget = w.Find<QWidget>(name);
        return widget->mapTo(w.window.get(), QPoint(0, 0)).y();
    };
    QVERIFY(top("pnlStrip") < top("lvResults"));
    QVERIFY(top("lvResults") < top("pbar"));
    QVERIFY(top("pbar") < top("sbar"));
}

// One row per command button. The column names and types must match the QFETCH lines of
// commandButtons, which look them up by name.
void WindowLayoutTest::commandButtons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("page");

    // Values are streamed in the order the columns were added: name, caption, hint, picture, page.
    // The button's name is also the row's tag, so a failure names the button and a single row can
    // be run from the command line.
    const auto row = [](const char* name, const char* caption, const char* hint, int picture,
                        int page) {
        QTest::newRow(name) << QString(name) << QString(caption) << QString(hint) << picture
                            << page;
    };
    // Captions and hints are compared letter for letter with the window's, including the "&" that
    // marks the shortcut key, so a change of wording must be made in both places. Picture numbers
    // index the command pictures and do not follow the order of the buttons.
    row("btnNew", "&New", "Clears current results to prepare for a new search", 0, 0);
    row("btnOpen", "&Open", "Opens a previously saved search for further work", 1, 0);
    row("btnSave", "&Save", "Saves the current search and parameters to a file on your hard drive",
        2, 0);
    row("btnSaveAs", "Save &As", "Saves the current search under another name", 19, 0);
    row("btnExport", "&Export", "Exports results to a HTML file", 17, 0);
    row("btnExit", "E&xit", "Closes down Vestrel", 3, 0);
    row("btnRecent", "&Recent", "Opens one of the searches last saved or opened", 20, 0);
    row("btnCopy", "&Copy", "Copy the selected result's link to the clipboard", 4, 1);
    row("btnDel", "&Del", "Delete the selected result from the results list", 5, 1);
    row("btnLaunch", "&Launch",
        "Launches the current selection to the system default browser, you can double click an "
        "entry to the same effect",
        6, 1);
    row("btnExclude", "&Exclude", "Add url to Excludes list", 7, 1);
    // Picture 11 is used twice, here and for btnExclusionsEditor; the other numbers in this table
    // occur once.
    row("btnLearn", "Learn &results",
        "Learn the result rule of the selected row's engine from the results you tick on its page "
        "of the last search",
        11, 1);
    // An empty hint is a demand too: Go and Stop must have no tooltip.
    row("btnGo", "&Go", "", 8, 2);
    row("btnStop", "&Stop", "", 9, 2);
    row("btnEditEngines", "&Engines", "Opens the search engine editor", 10, 3);
    row("JvTransparentButton1", "&Import", "Import Engines into your search engine list", 18, 3);
    row("btnExclusionsEditor", "E&xclusions", "Opens the Exlucsions list editor", 11, 3);
    row("btnVerify", "&Verify Links", "Press to Verify all links are genuine", 12, 4);
    row("btnGetAll", "&Get All", "Press to download all links", 13, 4);
    row("btnContents", "&Contents", "Opens the application help file", 14, 5);
    row("btnAbout", "&About", "Opens the Applications about box.", 15, 5);
    row("btnWebsite", "&Website", "Launches Brannock website", 16, 5);
}

// Runs once per row with a fresh window, so no button's check depends on the one before.
void WindowLayoutTest::commandButtons() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(int, picture);
    QFETCH(int, page);

    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    auto* button = w.Find<CommandButton>(name);
    // Find matches class and name together, so a button of another class gives null here. QVERIFY
    // leaves the function on failure, which keeps the lines below from using the null pointer.
    QVERIFY(button != nullptr);
    QCOMPARE(button->text(), caption);
    QCOMPARE(button->toolTip(), hint);
    QCOMPARE(button->size(), QSize(60, 70));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button->iconSize(), QSize(48, 48));
    QCOMPARE(PageOf(w.Find<QTabWidget>("pcMain"), button), page);
    // Grey while idle, the picture itself while the pointer is over it.
    const QImage coloured =
        CommandPicture(picture).toImage().convertToFormat(QImage::Format_ARGB32);
    // Without this check a missing picture could pass: two null images compare equal, and IsGrey
    // accepts an image without pixels.
    QVERIFY(!coloured.isNull());
    QCOMPARE(Image(button->icon(), QIcon::Active), coloured);
    QCOMPARE(Image(button->icon(), QIcon::Normal),
             GreyPicture(CommandPicture(picture)).toImage().convertToFormat(QImage::Format_ARGB32));
    // The comparison above shows that the icon uses GreyPicture's result; this one shows that the
    // result really has no colour.
    QVERIFY(IsGrey(Image(button->icon(), QIcon::Normal)));
    // The caption stays whole on the button: the font fits it.
    const QFontMetrics metrics(button->font());
    // The "&" is not drawn, so it is removed before measuring: "Save &As" is measured as "Save
    // As". The limit of 60 is the button width checked above.
    QVERIFY(metrics.horizontalAdvance(QString(caption).remove('&')) <= 60);
}

// Checks the state the search page opens in: single search is chosen, so its field is enabled and
// the fields of the file search are not.
void WindowLayoutTest::searchPage() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    auto* tabs = w.Find<QTabWidget>("pcMain");

    // One expected check box; the table's columns follow the order of these fields.
    struct Box {
        const char* name;
        const char* caption;
        const char* hint;
        bool ticked;
        bool enabled;
    };
    // chkMulti is unticked but enabled, since ticking it is how the user changes mode. chkWhole2
    // is disabled because it belongs to the mode not chosen. An empty caption means that a
    // separate label carries the text.
    const Box boxes[] = {
        {"chkSingle", "Single Search", "Selects Single search", true, true},
        {"chkWhole1", "", "Check to search for whole phrase", false, true},
        {"chkMulti", "Multiple File Search", "Selects Mutli/File Search", false, true},
        {"chkWhole2", "", "Check to search for whole phrase", false, false},
        {"chkResultsOnly", "",
         "Check to list only the links each engine's result rule keeps (an engine without a rule "
         "lists every link)",
         false, true},
    };
    for (const Box& b : boxes) {
        auto* box = w.Find<QCheckBox>(b.name);
        // The name is passed as the message because a failure inside the loop would not otherwise
        // tell which box is missing.
        QVERIFY2(box != nullptr, b.name);
        QCOMPARE(box->text(), QString(b.caption));
        QCOMPARE(box->toolTip(), QString(b.hint));
        QCOMPARE(box->isChecked(), b.ticked);
        QCOMPARE(box->isEnabled(), b.enabled);
        QCOMPARE(PageOf(tabs, box), 2);
    }
    auto* keywords = w.Find<QLineEdit>("txtKeywords");
    QCOMPARE(keywords->toolTip(), QString("Type your keyowrds here"));
    QVERIFY(keywords->isEnabled());
    auto* file = w.Find<FileNameEdit>("feFilename");
    QCOMPARE(file->toolTip(), QString("Browse file to use here"));
    // The file field is made of an edit and a button with tooltips of their own, so the parts are
    // checked as well as the whole.
    QCOMPARE(file->Edit()->toolTip(), QString("Browse file to use here"));
    QCOMPARE(file->BrowseButton()->toolTip(), QString("Click to browse for file"));
    QVERIFY(file->BrowseButton()->autoRaise());
    QVERIFY(!file->isEnabled());
    QStringList labels = LabelTexts(tabs->widget(2));
    // Sorted so that the check does not depend on the order in which the labels were created.
    // "Search Whole Phrase" is expected twice, once for each mode's captionless box.
    labels.sort();
    QCOMPARE(labels, (QStringList{"Enter Keywords", "Filename of Search File", "Results only",
                                  "Search Whole Phrase", "Search Whole Phrase"}));
    // Each mode group holds its own box, field and whole-phrase box.
    auto* single = w.Find<QGroupBox>("grpSingle");
    auto* multi = w.Find<QGroupBox>("grpMulti");
    for (const char* name : {"chkSingle", "txtKeywords", "chkWhole1"}) {
        QVERIFY2(single->isAncestorOf(w.Find<QWidget>(name)), name);
    }
    for (const char* name : {"chkMulti", "feFilename", "chkWhole2"}) {
        QVERIFY2(multi->isAncestorOf(w.Find<QWidget>(name)), name);
    }
}

// Goes through the engine picker, the Tools page and the settings dialog opened from it, then
// switches the proxy choice to see which fields it enables.
void WindowLayoutTest::enginesAndToolsPages() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    auto* picker = w.Find<QListWidget>("lbEngines");
    QCOMPARE(picker->toolTip(), QString("Check/Uncheck engines from the list to include/exclude "
                                        "from search results when searching"));
    QCOMPARE(w.Find<QGroupBox>("grpEngines")->title(), QString("Select Engines To Use"));
    QVERIFY(w.Find<QGroupBox>("grpEngines")->isAncestorOf(picker));
    // One item for each line of kEngines.
    QCOMPARE(picker->count(), 2);
    QVERIFY(picker->item(0)->flags() & Qt::ItemIsUserCheckable);

    auto* autoVerify = w.Find<QCheckBox>("chkAutoV");
    QCOMPARE(autoVerify->toolTip(), QString("Check to automatically verify links"));
    QVERIFY(!autoVerify->isChecked());
    QCOMPARE(PageOf(w.Find<QTabWidget>("pcMain"), autoVerify), 4);
    // The network settings have a dialog of their own, opened from the page: the page has no
    // room for them at the window's opening width. How many result pages a search reads is
    // on the page.
    QCOMPARE(LabelTexts(w.Find<QTabWidget>("pcMain")->widget(4)),
             (QStringList{"Auto Verify Links", "Result pages per engine"}));
    auto* pages = w.Find<QSpinBox>("sePages");
    QCOMPARE(PageOf(w.Find<QTabWidget>("pcMain"), pages), 4);
    QCOMPARE(pages->minimum(), 1);
    QCOMPARE(pages->maximum(), 10);
    QCOMPARE(pages->value(), 1);
    QVERIFY(!pages->toolTip().isEmpty());
    auto* settingsButton = w.Find<QAbstractButton>("btnSettings");
    QCOMPARE(PageOf(w.Find<QTabWidget>("pcMain"), settingsButton), 4);
    auto* dialog = w.Find<QDialog>("dlgSettings");
    // The dialog exists from the start as a hidden child of the window, which is why Find reaches
    // it before it is opened.
    QVERIFY(dialog != nullptr && !dialog->isVisible());
    // The next line runs while the dialog is open, so the button must open it without a nested
    // event loop. With exec() this click would not return and the test would hang.
    settingsButton->click();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QString("Settings"));
    QStringList dialogLabels = LabelTexts(dialog);
    // The Accept-Language's, the proxy address's and the CA file's problems, shown only when
    // they have one.
    dialogLabels.removeAll(QString());
    // Unlike on the search page, the labels are not sorted: moving a setting to another place in
    // the dialog's object tree changes this list.
    QCOMPARE(dialogLabels,
             (QStringList{"Parallel requests", "Per host", "Pause per engine (s)",
                          "Time limit (min)", "Size limit (MB)", "Request style", "Accept-Language",
                          "User agent", "Proxy", "Proxy address", "Proxy list", "CA certificates",
                          "Remember link checks for"}));

    // The network settings: range, default, and the dialog they sit in.
    const struct {
        const char* name;
        int low, high, value;
    } spins[] = {{"seParallel", 1, 64, 8},       {"sePerHost", 1, 32, 2},
                 {"sePause", 0, 60, 2},          {"seTimeLimit", 1, 1440, 10},
                 {"seSizeLimit", 1, 65536, 100}, {"seRememberChecks", 0, 8760, 0}};
    for (const auto& s : spins) {
        auto* spin = w.Find<QSpinBox>(s.name);
        QCOMPARE(spin->minimum(), s.low);
        QCOMPARE(spin->maximum(), s.high);
        QCOMPARE(spin->value(), s.value);
        QVERIFY(!spin->toolTip().isEmpty());
        QVERIFY2(dialog->isAncestorOf(spin), s.name);
    }
    auto* proxy = w.Find<QComboBox>("cbProxy");
    QCOMPARE(proxy->currentText(), QString("System"));
    QCOMPARE(proxy->count(), 4);
    QVERIFY(!w.Find<QLineEdit>("txtProxy")->isEnabled());    // an address only for Manual
    QVERIFY(!w.Find<QLineEdit>("feProxyList")->isEnabled()); // a file only for List
    // Entry 2 is Manual and entry 3 is List. Going straight from one to the other also shows that
    // the address field is disabled again, not just that the list field is enabled.
    proxy->setCurrentIndex(2);
    QVERIFY(w.Find<QLineEdit>("txtProxy")->isEnabled());
    proxy->setCurrentIndex(3);
    QVERIFY(!w.Find<QLineEdit>("txtProxy")->isEnabled());
    QVERIFY(w.Find<QLineEdit>("feProxyList")->isEnabled());
    dialog->close();
}

// Checks the picture tables without a window, so the test has to choose the icon theme itself
// before it asks for the first picture.
void WindowLayoutTest::pictures() {
    UseIconTheme();
    // A set keeps one copy of equal names, so two commands sharing a picture name would leave it
    // smaller than kCommandPictureCount.
    QSet<QString> names;
    for (int i = 0; i < kCommandPictureCount; ++i) {
        const QPixmap picture = CommandPicture(i);
        QVERIFY2(!picture.isNull(), qPrintable(CommandPictureName(i)));
        QCOMPARE(picture.size(), QSize(48, 48));
        names.insert(CommandPictureName(i));
    }
    QCOMPARE(names.size(), kCommandPictureCount); // one picture per command
    for (int i = 0; i < kRowPictureCount; ++i) {
        QVERIFY2(!RowPicture(i).isNull(), qPrintable(RowPictureName(i)));
    }
    // Outside the tables, or a picture the theme lacks: empty, never a crash.
    QVERIFY(CommandPicture(-1).isNull());
    // Valid indexes end at kCommandPictureCount - 1, so the count itself is the first index past
    // the table.
    QVERIFY(CommandPicture(kCommandPictureCount).isNull());
    QVERIFY(CommandIcon(kCommandPictureCount).isNull());
    // The loop above demands a picture for every index below kRowPictureCount, so this literal 3
    // holds only while the table has at most three row pictures. Adding a fourth means changing
    // this line.
    QVERIFY(RowPicture(3).isNull());
    // Greying a null pixmap must give a null one, so a missing picture can pass through
    // GreyPicture.
    QVERIFY(GreyPicture(QPixmap()).isNull());
}

// Checks the view's fixed properties once, then resizes the window and recomputes the expected
// column widths from the viewport.
void WindowLayoutTest::resultListColumnsFollowTheWidth() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    auto* view = w.Find<ResultView>("lvResults");
    QHeaderView* header = view->horizontalHeader();
    QStringList titles;
    // Reads the first four columns, the ones whose widths are checked below; the model itself has
    // nine, as resultModel expects.
    for (int c = 0; c < 4; ++c) {
        titles << view->model()->headerData(c, Qt::Horizontal).toString();
    }
    QCOMPARE(titles, (QStringList{"Engine", "Phrase", "URL", "Status"}));
    QVERIFY(view->showGrid());
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(view->iconSize(), QSize(22, 22));

    // The widths grow and then shrink, so the columns must follow in both directions.
    for (const int width : {718, 1001, 803}) {
        w.window->resize(width, 500);
        // A resize of a shown window may take effect only after events are handled, so the width
        // is polled instead of read once.
        QTRY_COMPARE(view->width(), width);
        // Measured on the viewport, because a frame or a vertical scroll bar takes room from the
        // view that the columns cannot use.
        const int room = view->viewport()->width();
        const int each = room / 4;
        QCOMPARE(header->sectionSize(1), each);
        QCOMPARE(header->sectionSize(2), each);
        QCOMPARE(header->sectionSize(3), each);
        // The first column takes what the division leaves over, so the four fill the viewport
        // exactly. With a room of 803, each is 200 and the first is 803 - 600 = 203.
        QCOMPARE(header->sectionSize(0), room - 3 * each);
    }
}

// Compares pictures of one cell before, during and after the hover, so the drawing is tested as
// well as the row number the view reports.
void WindowLayoutTest::hoveredRowIsUnderlinedWithAHandCursor() {
    StartedWindow started(kEngines);
    WindowUnderTest& w = started.w;
    for (const char* url : {"http://a/", "http://b/", "http://c/"}) {
        // Rows go into the session's list, not the view; the view gets them through its model.
        w.window->Core().Rows().Append({"Alpha", "fox", url, "Pending", 0});
    }
    w.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.window.get()));
    auto* view = w.Find<ResultView>("lvResults");
    // The URL cell of the second row. Its rectangle is taken after the window is exposed, when the
    // layout is settled.
    const QRect row1 = view->visualRect(view->model()->index(1, 2));
    const QImage before = view->viewport()->grab(row1).toImage();

    QTest::mouseMove(view->viewport(), row1.center());
    // The move is handled through the event loop, so the row is polled. No button is pressed, so
    // the viewport must have mouse tracking on.
    QTRY_COMPARE(view->HoverRow(), 1);
    QCOMPARE(view->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(view->viewport()->grab(row1).toImage() != before);

    // An area under the last row that belongs to no row. It starts 20 pixels below that row's
    // bottom and is 10 high, so its centre lies 24 below; the viewport must be tall enough to
    // contain it.
    const QRect below(0, view->visualRect(view->model()->index(2, 0)).bottom() + 20, 10, 10);
    QTest::mouseMove(view->viewport(), below.center());
    QTRY_COMPARE(view->HoverRow(), -1);
    QVERIFY(view->viewport()->cursor().shape() != Qt::PointingHandCursor);
    // The cell must return to exactly the earlier pixels, so an underline left behind would fail.
    QCOMPARE(view->viewport()->grab(row1).toImage(), before);
}

// Drives the model through the list alone: each change made to `rows` must show up in the model's
// data and signals.
void WindowLayoutTest::resultModel() {
    // The model works on this list, so the list is declared first and destroyed last.
    ResultList rows;
    ResultModel model(rows);
    // Attached before the first row is added, so that it checks the model's consistency at each
    // change below and reports a breach as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    rows.Append({"Alpha", "red fox", "http://a/", "Pending", kImagePending});
    rows.Append({"Beta", "red fox", "http://b/", "Passed", kImagePassed});
    rows.Append({"Gamma", "caf\xc3\xa9", "http://c/", "Failed", kImageFailed});
    // Picture 7 has no entry in the row pictures; the row is there to show that such a number
    // gives no icon.
    rows.Append({"Delta", "x", "http://d/", "Kept", 7});
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 9);
    const QModelIndex b = model.index(1, 0);
    QCOMPARE(model.data(b).toString(), QString("Beta"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QString("red fox"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString("http://b/"));
    QCOMPARE(model.data(model.index(1, 3)).toString(), QString("Passed"));
    // The list holds bytes and the model hands out text. The expected value is decoded from the
    // same bytes with the same local encoding, so the check does not assume a particular locale.
    QCOMPARE(model.data(model.index(2, 1)).toString(), QString::fromLocal8Bit("caf\xc3\xa9"));
    // `r` serves as row and as picture number, which works because the first three rows were added
    // in the order of pictures 0, 1 and 2.
    for (int r = 0; r < 3; ++r) {
        const QIcon icon = model.data(model.index(r, 0), Qt::DecorationRole).value<QIcon>();
        // QIcon has no equality operator, so both icons are rendered at the view's icon size and
        // the images compared.
        QCOMPARE(icon.pixmap(22, 22).toImage(), RowPicture(r).pixmap(22, 22).toImage());
        QVERIFY(!model.data(model.index(r, 1), Qt::DecorationRole).isValid());
    }
    QVERIFY(!model.data(model.index(3, 0), Qt::DecorationRole).isValid());
    QVERIFY(!(model.flags(b) & Qt::ItemIsEditable));
    QVERIFY(model.flags(b) & Qt::ItemIsSelectable);

    // Created after the rows were added, so it counts just the two changes that follow.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    rows.SetStatus(0, "Failed", kImageFailed);
    rows.SetUrl(1, "http://b2/");
    // SetStatus changes both text and picture but must be announced by a single dataChanged;
    // SetUrl adds the second.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.data(model.index(0, 3)).toString(), QString("Failed"));
    QCOMPARE(model.data(model.index(1, 2)).toString(), QString("http://b2/"));

    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    rows.Remove(1);
    QCOMPARE(removed.count(), 1);
    // The arguments of rowsRemoved are parent, first and last, so this is the first row removed.
    QCOMPARE(removed[0][1].toInt(), 1);
    // Gamma was in row 2 and moves up to fill the gap.
    QCOMPARE(model.data(model.index(1, 0)).toString(), QString("Gamma"));
    rows.Clear();
    QCOMPARE(model.rowCount(), 0);
    // The list and its model must still work together after being cleared.
    rows.Append({"Again", "p", "http://e/", "Pending", 0});
    QCOMPARE(model.rowCount(), 1);
}

void WindowLayoutTest::busyAnimation() {
    BusyAnimation animation;
    QCOMPARE(animation.objectName(), QString("sysAni"));
    QVERIFY(!animation.Active());
    QCOMPARE(animation.Frame(), 0);
    for (int k = 0; k < BusyAnimation::kFrameCount; ++k) {
        QCOMPARE(animation.FramePicture(k).size(), QSize(68, 68));
        // The remainder makes the last picture's successor picture 0, so the step where the
        // animation starts over must be visible too.
        const int next = (k + 1) % BusyAnimation::kFrameCount;
        QVERIFY(animation.FramePicture(k).toImage() != animation.FramePicture(next).toImage());
    }
    animation.SetActive(true);
    QVERIFY(animation.Active());
    // Asks for at least 2 instead of an exact number, since the animation may advance more than
    // once between two looks. Reaching 2 takes more than a single step from 0.
    QTRY_VERIFY(animation.Frame() >= 2);
    animation.SetActive(false);
    QVERIFY(!animation.Active());
    // Stopping must return to the first picture at once, without waiting for events.
    QCOMPARE(animation.Frame(), 0);
    const int frame = animation.Frame();
    // Handles events for a while, so a timer still running after the stop would get the chance to
    // move the picture on.
    QTest::qWait(250);
    QCOMPARE(animation.Frame(), frame); // inactive: stays on the first picture
}

// The test class is defined in this source file, so moc's output for it is included after main;
// without it the class's meta-object code would be missing when linking.
int main(int argc, char* argv[]) {
    return RunGuiTest<WindowLayoutTest>(argc, argv);
}

#include "window_layout_gui_test.moc"
