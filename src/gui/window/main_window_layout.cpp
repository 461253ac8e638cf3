// The main window's controls: the command strip and its six pages, the result list, the
// progress bar and the status bar.
#include "gui/common/text_bytes.h"
#include "gui/window/app_icon.h"
#include "gui/window/busy_animation.h"
#include "gui/window/command_button.h"
#include "gui/window/elided_label.h"
#include "gui/window/file_name_edit.h"
#include "gui/window/gradient_page.h"
#include "gui/window/main_window.h"
#include "gui/window/network_settings_dialog.h"
#include "gui/window/pictures.h"
#include "gui/window/result_model.h"
#include "gui/window/result_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

namespace vestrel {
namespace {

// Builds the window's widget tree from top to bottom: command strip, result views, progress bar,
// status bar. BuildLayout starts the strip, which in turn builds one page per tab; each page
// function stores its controls in the window's fields and returns the page for the tab widget to
// own. Controls often start with the page as parent and move into a group or holder when a layout
// takes them. The page functions connect no clicks; they only create controls and set their first
// state. Small helpers above them keep boxes, captions and groups alike across the pages.
constexpr int kStripHeight = 113;
constexpr int kAnimationPanelWidth = 73;
constexpr int kProgressHeight = 16;
constexpr const char* kWholePhraseHint = "Check to search for whole phrase";

// A page's row of controls, left to right, aligned to the top left.
QHBoxLayout* PageRow(QWidget* page) {
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(3);
    // The row keeps to the left and is centred in the page's height, so spare width gathers on the
    // right unless a control in the row expands to take it.
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return row;
}

// The caption may be empty: such a box gets its text from a BoxCaption beside it, which also
// copies the hint given here.
QCheckBox* CheckBox(const QString& objectName, const QString& caption, const QString& hint,
                    QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(objectName);
    box->setToolTip(hint);
    return box;
}

QLabel* Label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A fixed dark colour is readable because the pages stay light under any desktop theme.
    label->setStyleSheet("color: navy;");
    return label;
}

// The caption beside a box: a click on it toggles the box, and it greys out with the box.
class BoxCaption : public QLabel {
public:
    // The tooltip is copied once, so the box must have its own before the caption is made. The
    // enabled state is copied here too, and from then on followed through the event filter.
    BoxCaption(const QString& text, QCheckBox* box, QWidget* parent)
        : QLabel(text, parent), box_(box) {
        // A colour set by style sheet also covers the disabled state, so the grey needs a rule of
        // its own; without it a disabled caption would stay navy.
        setStyleSheet("QLabel { color: navy; } QLabel:disabled { color: #8a8a8a; }");
        setToolTip(box->toolTip());
        setEnabled(box->isEnabled());
        // The caption is the box's sibling, not its child, so Qt does not pass the box's enabled
        // state on to it. Qt drops the filter by itself when either object is destroyed.
        box->installEventFilter(this);
    }

protected:
    // Acts on release, and only inside the caption, so a press can be called off by dragging away,
    // as on a real button.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && box_->isEnabled() &&
            rect().contains(event->position().toPoint())) {
            // click() rather than setChecked(): it also emits clicked, so handlers of that signal
            // run just as if the box itself had been hit.
            box_->click();
        }
        QLabel::mouseReleaseEvent(event);
    }
    // Only listens. Qt sends EnabledChange after the state has changed, so isEnabled() already
    // gives the new value, and returning the base class's answer lets the box receive its event as
    // usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == box_ && event->type() == QEvent::EnabledChange) {
            setEnabled(box_->isEnabled());
        }
        return QLabel::eventFilter(watched, event);
    }

private:
    // Not owned. BoxWithLabel puts box and caption under the same holder, so they live and die
    // together.
    QCheckBox* box_;
};

// A box that is its own label's neighbour: the label sits right of it, as on the page.
QWidget* BoxWithLabel(QCheckBox* box, const QString& labelText, QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // Moves the box from the page into the holder. BuildSearchPage relies on this later, when it
    // finds the row's layout through the box's parent.
    box->setParent(holder);
    row->addWidget(box);
    row->addWidget(new BoxCaption(labelText, box, holder));
    // Takes the spare width, so box and caption stay together at the left. A widget added to this
    // layout afterwards lands behind the stretch, at the right end.
    row->addStretch(1);
    return holder;
}

// Declared ahead because ModeGroup, just below, is built on it.
QGroupBox* CompactGroup(const QString& objectName, QWidget* parent);

// A search-mode group: label and mode box on top, the field, then the whole-phrase box. The
// page is 85 pixels high and shares its width with Go and Stop: a compact font.
QGroupBox* ModeGroup(const QString& objectName, const QString& labelText, QCheckBox* modeBox,
                     QWidget* field, QWidget* wholePhrase, QWidget* parent) {
    QGroupBox* group = CompactGroup(objectName, parent);
    // The cast holds because CompactGroup installs a QGridLayout on each group it makes.
    auto* grid = static_cast<QGridLayout*>(group->layout());
    QLabel* label = Label(labelText, group);
    grid->addWidget(label, 0, 0);
    // Two columns on top, label left and mode box right; the field and the whole-phrase row each
    // span both. Adding the widgets to the grid also makes them children of the group.
    grid->addWidget(modeBox, 0, 1, Qt::AlignRight);
    grid->addWidget(field, 1, 0, 1, 2);
    grid->addWidget(wholePhrase, 2, 0, 1, 2);
    return group;
}

// A group of the compact kind the Search page uses, laid out as a grid.
QGroupBox* CompactGroup(const QString& objectName, QWidget* parent) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(objectName);
    QFont compact = group->font();
    // Set on the group so that its children inherit it, unless they are given a font of their own.
    compact.setPointSizeF(7.5);
    group->setFont(compact);
    // The selector names this one group by its object name. A rule without it would reach the
    // children as well and draw the border around labels and boxes too. The name must therefore be
    // set, and be usable as a style sheet identifier.
    group->setStyleSheet("QGroupBox#" + objectName +
                         " { border: 1px solid #8ea2c8; border-radius: 3px; margin: 0px; "
                         "padding: 0px; background: transparent; }");
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(2);
    return group;
}

} // namespace

// Expects model_ to exist, as the compare panel connects to it, and cbView_ to exist by the time
// the status bar takes it. The strip comes first, which fills the window's fields for the page
// controls and the network settings.
void TfrmVestrel::BuildLayout() {
    setObjectName("frmVestrel");
    setWindowTitle("Vestrel");
    setWindowIcon(ApplicationIcon());
    resize(718, 500);

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(BuildCommandStrip());

    // The only stretch in the column: when the window grows, the results take all the added
    // height, while the strip and the progress bar keep their fixed heights.
    column->addWidget(BuildResultViews(central), 1);

    pbar_ = new QProgressBar(central);
    pbar_->setObjectName("pbar");
    pbar_->setFixedHeight(kProgressHeight);
    pbar_->setTextVisible(false);
    pbar_->setRange(0, 100);
    pbar_->setValue(0);
    pbar_->setStyleSheet("QProgressBar { border: 1px solid #808080; background: #f0f0f0; }"
                         "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, "
                         "y2:0, stop:0 black, stop:1 white); }");
    column->addWidget(pbar_);
    setCentralWidget(central);

    sbar_ = new QStatusBar(this);
    sbar_->setObjectName("sbar");
    sbar_->setSizeGripEnabled(true);
    // A long status (every failed engine named) never widens the window.
    sbarText_ = new ElidedLabel(sbar_);
    sbarText_->setObjectName("sbarText");
    // An ordinary widget with a stretch, so it fills the left side and gives way first when the
    // window narrows. The permanent ones that follow stand at the right in the order added:
    // counts, compare panel, view choice, filter.
    sbar_->addWidget(sbarText_, 1);
    sbarCounts_ = new QLabel(sbar_);
    sbarCounts_->setObjectName("sbarCounts");
    sbar_->addPermanentWidget(sbarCounts_);
    // The panel comes hidden and takes no room until a compare shows it.
    sbar_->addPermanentWidget(BuildComparePanel(sbar_));
    sbar_->addPermanentWidget(cbView_);
    txtFilter_ = new QLineEdit(sbar_);
    txtFilter_->setObjectName("txtFilter");
    txtFilter_->setPlaceholderText("Filter");
    txtFilter_->setToolTip("Shows only the results that contain this text");
    txtFilter_->setClearButtonEnabled(true);
    txtFilter_->setMinimumWidth(160);
    sbar_->addPermanentWidget(txtFilter_);
    setStatusBar(sbar_);
}

QWidget* TfrmVestrel::BuildCommandStrip() {
    auto* strip = new QWidget(this);
    strip->setObjectName("pnlStrip");
    strip->setFixedHeight(kStripHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    pcMain_ = new QTabWidget(strip);
    pcMain_->setObjectName("pcMain");
    pcMain_->setDocumentMode(false);
    // The pages are made without a parent; addTab takes ownership. Tabs appear in the order of
    // these calls.
    pcMain_->addTab(BuildFilePage(), "File");
    pcMain_->addTab(BuildEditPage(), "Edit");
    pcMain_->addTab(BuildSearchPage(), "Search");
    pcMain_->addTab(BuildEnginesPage(), "Engines");
    pcMain_->addTab(BuildToolsPage(), "Tools");
    pcMain_->addTab(BuildHelpPage(), "Help");
    row->addWidget(pcMain_, 1);
    // The pages are light whatever the desktop's colours (see GradientPage); a group with a
    // style sheet would hand its children the desktop's palette again, so each control is told.
    for (int i = 0; i < pcMain_->count(); ++i) {
        QWidget* page = pcMain_->widget(i);
        // findChildren searches at every depth, so controls inside groups and holders are reached
        // too. It sees only those that exist now, which is why this runs after all the pages are
        // built; a control added to a page later must be given the palette separately.
        for (QWidget* control : page->findChildren<QWidget*>()) {
            control->setPalette(page->palette());
        }
    }

    auto* panel = new QFrame(strip);
    panel->setObjectName("pnlAnimation");
    // Fixed, so that the tabs, with the row's only stretch, take all the remaining width.
    panel->setFixedWidth(kAnimationPanelWidth);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* centre = new QVBoxLayout(panel);
    centre->setContentsMargins(0, 0, 0, 0);
    sysAni_ = new BusyAnimation(panel);
    centre->addWidget(sysAni_, 0, Qt::AlignCenter);
    row->addWidget(panel);
    return strip;
}

QWidget* TfrmVestrel::BuildFilePage() {
    auto* page = new GradientPage("tsFile");
    QHBoxLayout* row = PageRow(page);
    btnNew_ = new CommandButton("btnNew", "&New",
                                "Clears current results to prepare for a new search", 0, page);
    btnOpen_ = new CommandButton("btnOpen", "&Open",
                                 "Opens a previously saved search for further work", 1, page);
    btnSave_ = new CommandButton(
        "btnSave", "&Save", "Saves the current search and parameters to a file on your hard drive",
        2, page);
    btnSaveAs_ = new CommandButton("btnSaveAs", "Save &As",
                                   "Saves the current search under another name", 19, page);
    btnExport_ =
        new CommandButton("btnExport", "&Export", "Exports results to a HTML file", 17, page);
    btnExit_ = new CommandButton("btnExit", "E&xit", "Closes down Vestrel", 3, page);
    btnRecent_ = new CommandButton("btnRecent", "&Recent",
                                   "Opens one of the searches last saved or opened", 20, page);
    // setMenu does not take ownership, so the button is made the menu's parent. It starts empty:
    // FillRecentMenu runs each time the menu is about to show.
    recentMenu_ = new QMenu(btnRecent_);
    recentMenu_->setObjectName("mnuRecent");
    btnRecent_->setMenu(recentMenu_);
    // A click anywhere on the button opens the menu at once; there is no separate default action
    // to press.
    btnRecent_->setPopupMode(QToolButton::InstantPopup);
    for (QWidget* w : {btnNew_, btnOpen_, btnSave_, btnSaveAs_, btnExport_, btnExit_}) {
        row->addWidget(w);
    }
    // The gap sets the menu button apart from the plain commands.
    row->addSpacing(8);
    row->addWidget(btnRecent_);
    return page;
}

QWidget* TfrmVestrel::BuildEditPage() {
    auto* page = new GradientPage("tsEdit");
    QHBoxLayout* row = PageRow(page);
    btnCopy_ = new CommandButton("btnCopy", "&Copy",
                                 "Copy the selected result's link to the clipboard", 4, page);
    btnDel_ = new CommandButton("btnDel", "&Del",
                                "Delete the selected result from the results list", 5, page);
    btnLaunch_ = new CommandButton("btnLaunch", "&Launch",
                                   "Launches the current selection to the system default "
                                   "browser, you can double click an entry to the same effect",
                                   6, page);
    btnExclude_ = new CommandButton("btnExclude", "&Exclude", "Add url to Excludes list", 7, page);
    btnLearn_ = new CommandButton("btnLearn", "Learn &results",
                                  "Learn the result rule of the selected row's engine from the "
                                  "results you tick on its page of the last search",
                                  11, page);
    btnLearn_->SetWrapCaption(true);
    for (QWidget* w : {btnCopy_, btnDel_, btnLaunch_, btnExclude_, btnLearn_}) {
        row->addWidget(w);
    }
    return page;
}

QWidget* TfrmVestrel::BuildSearchPage() {
    auto* page = new GradientPage("tsSearch");
    QHBoxLayout* row = PageRow(page);

    chkSingle_ = CheckBox("chkSingle", "Single Search", "Selects Single search", page);
    // Single search is the starting mode, so the multiple-file field and its whole-phrase box are
    // disabled further down to match. Change one and the other must follow.
    chkSingle_->setChecked(true);
    txtKeywords_ = new QLineEdit(page);
    txtKeywords_->setObjectName("txtKeywords");
    // QLineEdit cuts longer text to this limit, including text set by code, such as the phrase of
    // a run opened from the history.
    txtKeywords_->setMaxLength(kFieldMaxLength);
    txtKeywords_->setToolTip("Type your keyowrds here");
    chkWhole1_ = CheckBox("chkWhole1", QString(), kWholePhraseHint, page);
    QGroupBox* single = ModeGroup("grpSingle", "Enter Keywords", chkSingle_, txtKeywords_,
                                  BoxWithLabel(chkWhole1_, "Search Whole Phrase", page), page);

    chkMulti_ = CheckBox("chkMulti", "Multiple File Search", "Selects Mutli/File Search", page);
    feFilename_ =
        new FileNameEdit("feFilename", "Browse file to use here", "Click to browse for file", page);
    chkWhole2_ = CheckBox("chkWhole2", QString(), kWholePhraseHint, page);
    // Kept in a variable because the row takes three more items later: two small buttons and the
    // results-only box.
    QWidget* whole2 = BoxWithLabel(chkWhole2_, "Search Whole Phrase", page);
    // The page has no room for another command button at the window's opening width; the
    // report's button sits in the free end of this row as a small picture (its text is the
    // tooltip's), and stays enabled in either mode.
    btnLastRun_ = new QToolButton(whole2);
    btnLastRun_->setObjectName("btnLastRun");
    // Not drawn in the icon-only style, but still used: the letter after & gives the keyboard
    // shortcut, and the text names the button for accessibility tools.
    btnLastRun_->setText("Last &run");
    btnLastRun_->setToolTip("Last run: what each engine did in the last search");
    btnLastRun_->setIcon(CommandIcon(21));
    btnLastRun_->setIconSize(QSize(16, 16));
    btnLastRun_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnLastRun_->setAutoRaise(true);
    btnLastRun_->setStyleSheet("QToolButton { color: navy; padding: 0px; }");
    // BoxWithLabel gave the holder this layout, ending in a stretch, so the button goes to the
    // right end of the row. The history button and then the results-only box follow it.
    static_cast<QHBoxLayout*>(whole2->layout())->addWidget(btnLastRun_);
    btnHistory_ = new QToolButton(whole2);
    btnHistory_->setObjectName("btnHistory");
    btnHistory_->setText("&History");
    btnHistory_->setToolTip("History: the recorded runs, to open, compare with the rows listed, "
                            "or delete");
    btnHistory_->setIcon(CommandIcon(20));
    btnHistory_->setIconSize(QSize(16, 16));
    btnHistory_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btnHistory_->setAutoRaise(true);
    btnHistory_->setStyleSheet("QToolButton { color: navy; padding: 0px; }");
    static_cast<QHBoxLayout*>(whole2->layout())->addWidget(btnHistory_);
    QGroupBox* multi =
        ModeGroup("grpMulti", "Filename of Search File", chkMulti_, feFilename_, whole2, page);
    // Only the field and the box are disabled, not the row they share with the buttons and the
    // results-only box, which stay usable. The whole-phrase caption greys out by itself, through
    // its event filter.
    feFilename_->setEnabled(false);
    chkWhole2_->setEnabled(false);

    chkResultsOnly_ = CheckBox("chkResultsOnly", QString(),
                               "Check to list only the links each engine's result rule keeps "
                               "(an engine without a rule lists every link)",
                               page);
    // It counts in both modes; the multiple-file group's bottom row has room for it, and the
    // page has none to spare at the window's smallest width.
    auto* wholePhraseRow = static_cast<QHBoxLayout*>(chkWhole2_->parentWidget()->layout());
    wholePhraseRow->addWidget(BoxWithLabel(chkResultsOnly_, "Results only", multi));

    btnGo_ = new CommandButton("btnGo", "&Go", QString(), 8, page);
    btnStop_ = new CommandButton("btnStop", "&Stop", QString(), 9, page);

    // The groups share the spare width 9 to 11: of 600 pixels, the single group gets 270 and the
    // multiple-file group 330, as far as their minimum widths allow. Go and Stop have no stretch
    // and keep their own width.
    row->addWidget(single, 9);
    row->addWidget(multi, 11);
    row->addWidget(btnGo_);
    row->addWidget(btnStop_);
    return page;
}

QWidget* TfrmVestrel::BuildEnginesPage() {
    auto* page = new GradientPage("tsEngines");
    QHBoxLayout* row = PageRow(page);

    auto* group = new QGroupBox("Select Engines To Use", page);
    group->setObjectName("grpEngines");
    group->setFixedWidth(260);
    auto* inside = new QVBoxLayout(group);
    inside->setContentsMargins(4, 2, 4, 3);
    lbEngines_ = new QListWidget(group);
    lbEngines_->setObjectName("lbEngines");
    lbEngines_->setToolTip("Check/Uncheck engines from the list to include/exclude from search "
                           "results when searching");
    lbEngines_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The page is low: the engines stand in columns, top to bottom, in a compact font, so at
    // least six show at the window's first size; more columns scroll sideways.
    QFont compact = lbEngines_->font();
    compact.setPointSizeF(7.5);
    lbEngines_->setFont(compact);
    // Top to bottom with wrapping starts a new column when one is full. Adjust lays the columns
    // out again when the list is resized; by default they would keep their first arrangement.
    lbEngines_->setFlow(QListView::TopToBottom);
    lbEngines_->setWrapping(true);
    lbEngines_->setResizeMode(QListView::Adjust);
    lbEngines_->setSpacing(0);
    inside->addWidget(lbEngines_);

    btnEditEngines_ =
        new CommandButton("btnEditEngines", "&Engines", "Opens the search engine editor", 10, page);
    JvTransparentButton1_ = new CommandButton(
        "JvTransparentButton1", "&Import", "Import Engines into your search engine list", 18, page);
    btnExclusionsEditor_ = new CommandButton("btnExclusionsEditor", "E&xclusions",
                                             "Opens the Exlucsions list editor", 11, page);
    row->addWidget(group);
    for (CommandButton* b : {btnEditEngines_, JvTransparentButton1_, btnExclusionsEditor_}) {
        b->SetWrapCaption(true);
        row->addWidget(b);
    }
    return page;
}

QWidget* TfrmVestrel::BuildToolsPage() {
    auto* page = new GradientPage("tsTools");
    QHBoxLayout* row = PageRow(page);
    btnVerify_ = new CommandButton("btnVerify", "&Verify Links",
                                   "Press to Verify all links are genuine", 12, page);
    btnGetAll_ =
        new CommandButton("btnGetAll", "&Get All", "Press to download all links", 13, page);
    // No caption of its own: BoxWithLabel supplies it further down, as a label that can be
    // clicked.
    chkAutoV_ = CheckBox("chkAutoV", QString(), "Check to automatically verify links", page);
    row->addWidget(btnVerify_);
    row->addWidget(btnGetAll_);
    row->addSpacing(8);
    row->addWidget(BoxWithLabel(chkAutoV_, "Auto Verify Links", page));

    sePages_ = new QSpinBox(page);
    sePages_->setObjectName("sePages");
    // The range goes first because setValue clips to the range in force, and a new spin box starts
    // with 0 to 99.
    sePages_->setRange(kResultPagesRange.Low, kResultPagesRange.High);
    sePages_->setValue(kResultPagesRange.Default);
    sePages_->setToolTip("How many result pages of each engine a search reads per phrase; each "
                         "next page waits for the engine's pause");
    auto* pagesLabel = new QLabel("Result pages per engine", page);
    pagesLabel->setBuddy(sePages_);
    row->addSpacing(8);
    row->addWidget(pagesLabel);
    row->addWidget(sePages_);

    // The network settings have no room on the page at the window's opening width.
    settingsDialog_ = new NetworkSettingsDialog(this);
    // The window reaches these controls through its own fields, as if they stood on the page. The
    // fields are borrowed: the dialog must outlive each use of them.
    seParallel_ = settingsDialog_->Parallel();
    sePerHost_ = settingsDialog_->PerHost();
    sePause_ = settingsDialog_->Pause();
    seTimeLimit_ = settingsDialog_->TimeLimit();
    seSizeLimit_ = settingsDialog_->SizeLimit();
    seRememberChecks_ = settingsDialog_->RememberChecks();
    txtAgent_ = settingsDialog_->Agent();
    cbProxy_ = settingsDialog_->ProxyChoice();
    txtProxy_ = settingsDialog_->ProxyAddress();
    // From here on ApplyHistory follows the box instead of taking runs as remembered.
    chkRememberRuns_ = settingsDialog_->RememberRuns();
    btnSettings_ = new CommandButton("btnSettings", "Se&ttings",
                                     "Requests in flight, pause per engine, proxy, CA "
                                     "certificates, limits and user agent",
                                     22, page);
    row->addSpacing(8);
    row->addWidget(btnSettings_);
    row->addStretch(1);
    return page;
}

QWidget* TfrmVestrel::BuildHelpPage() {
    auto* page = new GradientPage("tsHelp");
    QHBoxLayout* row = PageRow(page);
    btnContents_ =
        new CommandButton("btnContents", "&Contents", "Opens the application help file", 14, page);
    btnAbout_ =
        new CommandButton("btnAbout", "&About", "Opens the Applications about box.", 15, page);
    btnWebsite_ =
        new CommandButton("btnWebsite", "&Website", "Launches Brannock website", 16, page);
    // The row follows the order of this list; adding a button to the layout is separate from
    // creating it, so a new one must be named here as well.
    for (QWidget* w : {btnContents_, btnAbout_, btnWebsite_}) {
        row->addWidget(w);
    }
    return page;
}

} // namespace vestrel
