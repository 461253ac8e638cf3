// The settings store on a window that carries the stored check boxes and the mode handlers.
#include "common/errors.h"
#include "gui/gui_test_run.h"
#include "gui/window/form_storage.h"
#include "gui/window/settings_store.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QShowEvent>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using vestrel::FormStorage;
using vestrel::StoredDialog;

namespace {

// Stands in for the main window: the five stored boxes under their names, the two mode boxes
// kept exclusive by handlers on toggled, and the store run on first show, close and destruction.
class StoredWindow : public QMainWindow {
public:
    // The page owns the boxes and fields and the window owns the page, so the raw pointers kept
    // below need no delete. A box's object name followed by _Checked, or a spin box's followed by
    // _Value, is the key the tests seed and read.
    StoredWindow() {
        auto* page = new QWidget(this);
        auto* layout = new QVBoxLayout(page);
        const auto addBox = [&](const char* name) {
            auto* box = new QCheckBox(QString::fromLatin1(name), page);
            box->setObjectName(QString::fromLatin1(name));
            layout->addWidget(box);
            return box;
        };
        chkSingle = addBox("chkSingle");
        txtKeywords = new QLineEdit(page);
        layout->addWidget(txtKeywords);
        chkWhole1 = addBox("chkWhole1");
        chkMulti = addBox("chkMulti");
        feFilename = new QLineEdit(page);
        layout->addWidget(feFilename);
        chkWhole2 = addBox("chkWhole2");
        chkAutoV = addBox("chkAutoV");
        chkResultsOnly = addBox("chkResultsOnly");
        const auto addSpin = [&](const char* name, int high, int value) {
            auto* spin = new QSpinBox(page);
            spin->setObjectName(QString::fromLatin1(name));
            spin->setRange(1, high);
            spin->setValue(value);
            layout->addWidget(spin);
            return spin;
        };
        // Both fields start at 1 but differ in upper limit and design value, so one stored text
        // can tell them apart: "100" must end as 64 here and as 8 in sePerHost, and "many" must
        // leave 8 and 2.
        seParallel = addSpin("seParallel", 64, 8);
        sePerHost = addSpin("sePerHost", 8, 2);
        setCentralWidget(page);

        // The design state is set before the handlers are connected, so ticking chkSingle runs
        // none of them. The two disabled fields are therefore set by hand to match what
        // InSingleMode expects.
        chkSingle->setChecked(true);
        feFilename->setEnabled(false);
        chkWhole2->setEnabled(false);
        connect(chkSingle, &QCheckBox::toggled, this, [this] { chkSingleClick(); });
        connect(chkMulti, &QCheckBox::toggled, this, [this] { chkMultiClick(); });
        // toggled is emitted after the box has changed, so a throw from here leaves chkAutoV in
        // its new state and reaches whoever changed it. It stays off unless a test sets failAutoV.
        connect(chkAutoV, &QCheckBox::toggled, this, [this] {
            if (failAutoV) {
                throw std::runtime_error("handler failed");
            }
        });
        // This is the placement a window keeps when no stored rectangle applies. The tests repeat
        // it as QRect(40, 50, 500, 300), so the two must change together.
        setGeometry(40, 50, 500, 300);
    }

    // The body runs before the members and the child widgets are destroyed, so the store can still
    // read the boxes. An exception must not leave a destructor, as that would end the program,
    // hence the catch. The true passed here goes with a stored Visible of 1, where closeEvent
    // passes false and the tests expect 0.
    ~StoredWindow() override {
        try {
            sysStor.Save(*this, true);
        } catch (const std::exception&) {
        }
    }

    // Checks both boxes and the enabled state of all four dependent fields, so a window caught
    // halfway between the modes matches neither this nor InSingleMode.
    bool InMultiMode() const {
        return chkMulti->isChecked() && !chkSingle->isChecked() && feFilename->isEnabled() &&
               chkWhole2->isEnabled() && !txtKeywords->isEnabled() && !chkWhole1->isEnabled();
    }
    bool InSingleMode() const {
        return chkSingle->isChecked() && !chkMulti->isChecked() && !feFilename->isEnabled() &&
               !chkWhole2->isEnabled() && txtKeywords->isEnabled() && chkWhole1->isEnabled();
    }

    FormStorage sysStor;
    QCheckBox* chkAutoV;
    QCheckBox* chkResultsOnly;
    QCheckBox* chkMulti;
    QCheckBox* chkSingle;
    QCheckBox* chkWhole1;
    QCheckBox* chkWhole2;
    QLineEdit* txtKeywords;
    QLineEdit* feFilename;
    QSpinBox* seParallel;
    QSpinBox* sePerHost;
    bool failAutoV = false;

protected:
    // A window can get further show events in its life. The Restored check limits the restore to
    // the first, so that a later show does not put stored values over what the user has changed
    // since.
    void showEvent(QShowEvent* event) override {
        QMainWindow::showEvent(event);
        if (!sysStor.Restored()) {
            sysStor.Restore(*this);
        }
    }
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        // There is no check for a finished restore here: Save is called on each close and is
        // itself expected to write nothing when the window was never restored, as
        // noSaveBeforeRestore demands.
        sysStor.Save(*this, false);
    }

private:
    // The two handlers call each other but come to rest, because setChecked emits toggled just
    // when the state changes. Ticking chkMulti runs chkMultiClick, which unticks chkSingle; that
    // runs the else branch here, where setting chkMulti again changes nothing, and the direct call
    // to chkMultiClick finds chkSingle already unticked and only sets the fields.
    void chkSingleClick() {
        if (chkSingle->isChecked()) {
            chkMulti->setChecked(false);
            feFilename->setEnabled(false);
            chkWhole2->setEnabled(false);
            txtKeywords->setEnabled(true);
            chkWhole1->setEnabled(true);
        } else {
            chkMulti->setChecked(true);
            // Called directly because chkMulti may already be ticked, in which case the line above
            // emits no signal and the fields would not be switched from here.
            chkMultiClick();
        }
    }
    // The mirror of chkSingleClick. Unticking chkMulti ticks chkSingle, so once the handlers are
    // done exactly one of the two boxes is ticked.
    void chkMultiClick() {
        if (chkMulti->isChecked()) {
            chkSingle->setChecked(false);
            txtKeywords->setEnabled(false);
            chkWhole1->setEnabled(false);
            chkWhole2->setEnabled(true);
            feFilename->setEnabled(true);
        } else {
            chkSingle->setChecked(true);
            chkSingleClick();
        }
    }
};

using Values = std::vector<std::pair<QString, QString>>;

// QSettings cannot be copied; returning the temporary directly works because it is built in place
// in the caller.
QSettings Store() {
    return QSettings(QStringLiteral("Brannock"), QStringLiteral("Vestrel"));
}

// Adds to what the store already holds and clears nothing, which initialFoldersRoundTrip relies
// on. It has to run before the window is shown, since the first show does the restore.
void Seed(const Values& values) {
    QSettings store(QStringLiteral("Brannock"), QStringLiteral("Vestrel"));
    store.beginGroup(QStringLiteral("Vestrel"));
    for (const auto& [name, text] : values) {
        store.setValue(name, text);
    }
    store.endGroup();
    store.sync();
}

// A missing key gives an empty string too, so this cannot tell an absent value from an empty one.
// Tests that care about presence look at the file, childGroups or childKeys instead.
QString Stored(const QString& name) {
    QSettings store(QStringLiteral("Brannock"), QStringLiteral("Vestrel"));
    return store.value(QStringLiteral("Vestrel/") + name).toString();
}

// A primary screen of 1920 by 1080 gives "(1920x1080)", so the rectangle kept for that screen is
// found under "NormPos(1920x1080)".
QString ScreenSuffix() {
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    return QStringLiteral("(%1x%2)").arg(size.width()).arg(size.height());
}

// The density is rounded to a whole number before it becomes text, so 96.0 gives "96". The
// placement rows expect a stored rectangle to count only when PixelsPerInch matches this.
QString CurrentPpi() {
    return QString::number(qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()));
}

// show() delivers the show event before it returns, so the restore has already run when the caller
// gets the window. The caller's scope then decides when the destructor makes its own save.
std::unique_ptr<StoredWindow> ShownWindow() {
    auto window = std::make_unique<StoredWindow>();
    window->show();
    return window;
}

} // namespace

// Lets a Values list be a column of test data. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Values)

class FormStorageTest : public QObject {
    Q_OBJECT

public:
    explicit FormStorageTest(QString configHome) : configHome_(std::move(configHome)) {}

private slots:
    void init();
    void storeLivesInTheTestConfigFolder();
    void firstRunKeepsTheDesignAndCloseWritesEveryValue();
    void checkBoxText_data();
    void checkBoxText();
    void numberText_data();
    void numberText();
    void storedMultipleFileModeComesBack_data();
    void storedMultipleFileModeComesBack();
    void modeRoundTrip();
    void negativeFormVersionSkipsTheRestore();
    void placement_data();
    void placement();
    void showCmd_data();
    void showCmd();
    void maximisedWindowSavesItsNormalRectangle();
    void initialFoldersRoundTrip();
    void noSaveBeforeRestore();
    void destructionSavesOnlyWhenCloseDidNot();
    void failingPropertyDoesNotStopTheRestore();
    void unwritableStoreIsReported();
    void settingsRoundTripWithoutAWindow();

private:
    QString configHome_;
};

// QTest calls this before each test function and again before each data row, so no row sees the
// values of another. The store is cleared and synced before the folder goes, which leaves this
// object nothing to write into the fresh folder when it is destroyed. Removing the whole folder
// also takes away the Brannock level, whose creation
// firstRunKeepsTheDesignAndCloseWritesEveryValue checks.
void FormStorageTest::init() {
    QSettings store = Store();
    store.clear();
    store.sync();
    QDir(configHome_).removeRecursively();
    QDir().mkpath(configHome_);
}

// Compares the path QSettings works out for itself with the folder main handed over, because init
// clears whatever file that lookup finds.
void FormStorageTest::storeLivesInTheTestConfigFolder() {
    // Never the user's own settings.
    QCOMPARE(Store().fileName(), configHome_ + QStringLiteral("/Brannock/Vestrel.conf"));
}

// With an empty store the restore must leave the design as it is and write no file; the close that
// follows must then write the complete set of values, no fewer and no more.
void FormStorageTest::firstRunKeepsTheDesignAndCloseWritesEveryValue() {
    auto window = ShownWindow();
    QVERIFY(window->sysStor.Restored());
    QVERIFY(window->InSingleMode());
    QVERIFY(!window->chkAutoV->isChecked());
    QVERIFY(!window->chkWhole1->isChecked());
    QVERIFY(!window->chkWhole2->isChecked());
    QVERIFY(window->sysStor.InitialDir(StoredDialog::dlgDir).isEmpty());
    QVERIFY(window->sysStor.InitialDir(StoredDialog::dlgOpen).isEmpty());
    // The maker's level exists from the restore on; nothing has been written yet.
    QVERIFY(QFileInfo(configHome_ + QStringLiteral("/Brannock")).isDir());
    QVERIFY(!QFile::exists(Store().fileName()));

    // Taken before the close, as this is the rectangle the save has to record.
    const QRect normal = window->normalGeometry();
    window->close();

    QSettings store = Store();
    // Everything must lie in the one group: no second group beside it and no loose key above it.
    QCOMPARE(store.childGroups(), QStringList{QStringLiteral("Vestrel")});
    QVERIFY(store.childKeys().isEmpty());
    store.beginGroup(QStringLiteral("Vestrel"));
    // The text holds left, top, right and bottom, with right as left plus width. The design
    // placement gives "40,50,540,350"; QRect::right() would give 539, which is why the sums are
    // written out.
    const QString normPos = QStringLiteral("%1,%2,%3,%4")
                                .arg(normal.left())
                                .arg(normal.top())
                                .arg(normal.left() + normal.width())
                                .arg(normal.top() + normal.height());
    // Both rectangles appear twice, once under the plain name and once with the screen size added.
    // Visible is 0 because the save came from closeEvent.
    const Values expected = {
        {QStringLiteral("FormVersion"), QStringLiteral("0")},
        {QStringLiteral("Flags"), QStringLiteral("0")},
        {QStringLiteral("ShowCmd"), QStringLiteral("1")},
        {QStringLiteral("PixelsPerInch"), CurrentPpi()},
        {QStringLiteral("MinMaxPos"), QStringLiteral("-1,-1,-1,-1")},
        {QStringLiteral("MinMaxPos") + ScreenSuffix(), QStringLiteral("-1,-1,-1,-1")},
        {QStringLiteral("NormPos"), normPos},
        {QStringLiteral("NormPos") + ScreenSuffix(), normPos},
        {QStringLiteral("Visible"), QStringLiteral("0")},
        {QStringLiteral("chkAutoV_Checked"), QStringLiteral("False")},
        {QStringLiteral("chkMulti_Checked"), QStringLiteral("False")},
        {QStringLiteral("chkSingle_Checked"), QStringLiteral("True")},
        {QStringLiteral("chkWhole1_Checked"), QStringLiteral("False")},
        {QStringLiteral("chkWhole2_Checked"), QStringLiteral("False")},
        {QStringLiteral("chkResultsOnly_Checked"), QStringLiteral("False")},
        {QStringLiteral("dlgDir_InitialDir"), QString()},
        {QStringLiteral("dlgOpen_InitialDir"), QString()},
        {QStringLiteral("seParallel_Value"), QStringLiteral("8")},
        {QStringLiteral("sePerHost_Value"), QStringLiteral("2")},
    };
    QStringList expectedNames;
    for (const auto& [name, text] : expected) {
        expectedNames << name;
        // toString would turn a stored number into the same text, so the type is checked first:
        // the values must be strings.
        const QVariant value = store.value(name);
        QVERIFY2(value.typeId() == QMetaType::QString, qPrintable(name));
        QCOMPARE(value.toString(), text);
    }
    QStringList names = store.childKeys();
    names.sort();
    expectedNames.sort();
    // Comparing the sorted name lists catches a key that nobody expected, which the loop above
    // would miss.
    QCOMPARE(names, expectedNames);

    // Plain texts in the file itself, under the section "Vestrel".
    QFile file(Store().fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.startsWith("[Vestrel]"));
    // The line breaks on both sides make this match a whole line, so quotes or a type mark around
    // the value would fail it.
    QVERIFY(text.contains("\nFormVersion=0\n"));
    QVERIFY(text.contains("\nchkSingle_Checked=True\n"));
    QVERIFY(text.contains("\nchkAutoV_Checked=False\n"));
}

// A text that names no state must leave the box alone. That shows only if the box can start either
// way, so "yes" is tried from unticked and from ticked.
void FormStorageTest::checkBoxText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");

    QTest::newRow("True ticks") << "True" << false << true;
    QTest::newRow("small letters tick") << "true" << false << true;
    QTest::newRow("capitals tick") << "TRUE" << false << true;
    QTest::newRow("blanks and tab trimmed") << " True\t" << false << true;
    QTest::newRow("control characters trimmed") << "\r\nTrue\x01" << false << true;
    QTest::newRow("False unticks") << "False" << true << false;
    QTest::newRow("false in any case unticks") << " fALSE " << true << false;
    QTest::newRow("yes leaves it unticked") << "yes" << false << false;
    QTest::newRow("yes leaves it ticked") << "yes" << true << true;
    QTest::newRow("1 is no state") << "1" << false << false;
    QTest::newRow("inner blank is no state") << "Tr ue" << false << false;
    QTest::newRow("empty text is no state") << "" << true << true;
}

void FormStorageTest::checkBoxText() {
    QFETCH(QString, text);
    QFETCH(bool, before);
    QFETCH(bool, after);
    // The same text goes to three boxes, among them chkWhole2, which is disabled in single mode
    // and must take its stored state all the same.
    Seed({{QStringLiteral("chkAutoV_Checked"), text},
          {QStringLiteral("chkWhole2_Checked"), text},
          {QStringLiteral("chkResultsOnly_Checked"), text}});

    StoredWindow window;
    // Set before show(), because the restore happens there; this is the state that an unrecognised
    // text has to leave in place.
    window.chkAutoV->setChecked(before);
    window.chkWhole2->setChecked(before);
    window.chkResultsOnly->setChecked(before);
    window.show();
    QCOMPARE(window.chkAutoV->isChecked(), after);
    QCOMPARE(window.chkWhole2->isChecked(), after);
    QCOMPARE(window.chkResultsOnly->isChecked(), after);
}

// Numbers outside a field's range are expected to land on its nearest limit and not to be ignored:
// "100" gives 64 and 8, "0" gives 1 and 1. Text that is no number leaves the design values 8 and
// 2.
void FormStorageTest::numberText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<int>("perHost");

    QTest::newRow("numbers") << "5" << 5 << 5;
    QTest::newRow("blanks trimmed") << " 3\t" << 3 << 3;
    QTest::newRow("above the range") << "100" << 64 << 8;
    QTest::newRow("below the range") << "0" << 1 << 1;
    QTest::newRow("no number keeps the field") << "many" << 8 << 2;
}

void FormStorageTest::numberText() {
    QFETCH(QString, text);
    QFETCH(int, parallel);
    QFETCH(int, perHost);
    Seed({{QStringLiteral("seParallel_Value"), text}, {QStringLiteral("sePerHost_Value"), text}});

    StoredWindow window;
    window.show();
    QCOMPARE(window.seParallel->value(), parallel);
    QCOMPARE(window.sePerHost->value(), perHost);
    // 12 differs from each value the rows restore, so finding "12" afterwards shows that the close
    // replaced the seeded text, even one such as "many".
    window.seParallel->setValue(12);
    window.close();
    QCOMPARE(Stored(QStringLiteral("seParallel_Value")), QStringLiteral("12"));
}

// One key is enough to bring the mode back, because the window's handlers set the other box. In
// the last row, unticking chkSingle makes chkSingleClick tick chkMulti and switch the fields.
void FormStorageTest::storedMultipleFileModeComesBack_data() {
    QTest::addColumn<Values>("values");
    QTest::newRow("multi True, single False")
        << Values{{QStringLiteral("chkMulti_Checked"), QStringLiteral("True")},
                  {QStringLiteral("chkSingle_Checked"), QStringLiteral("False")}};
    QTest::newRow("multi True only")
        << Values{{QStringLiteral("chkMulti_Checked"), QStringLiteral("True")}};
    QTest::newRow("single False only")
        << Values{{QStringLiteral("chkSingle_Checked"), QStringLiteral("false")}};
}

void FormStorageTest::storedMultipleFileModeComesBack() {
    QFETCH(Values, values);
    Seed(values);
    auto window = ShownWindow();
    QVERIFY(window->InMultiMode());
}

// Each block destroys its window before the next one is made, so a window restores from a store
// that its predecessor has finished with. The trip goes to multiple-file mode and back, since
// single mode is also the design and would prove little by itself.
void FormStorageTest::modeRoundTrip() {
    {
        auto window = ShownWindow();
        window->chkMulti->setChecked(true);
        window->chkWhole2->setChecked(true);
        window->chkAutoV->setChecked(true);
        QVERIFY(window->InMultiMode());
        window->close();
    }
    QCOMPARE(Stored(QStringLiteral("chkMulti_Checked")), QStringLiteral("True"));
    QCOMPARE(Stored(QStringLiteral("chkSingle_Checked")), QStringLiteral("False"));
    {
        auto window = ShownWindow();
        QVERIFY(window->InMultiMode());
        QVERIFY(window->chkWhole2->isChecked());
        QVERIFY(window->chkAutoV->isChecked());
        // And back to single mode.
        window->chkSingle->setChecked(true);
        window->close();
    }
    auto window = ShownWindow();
    QVERIFY(window->InSingleMode());
}

// The other seeded values are all valid and would change the window, so an unchanged window shows
// that the negative version stopped them.
void FormStorageTest::negativeFormVersionSkipsTheRestore() {
    Seed({{QStringLiteral("FormVersion"), QStringLiteral("-1")},
          {QStringLiteral("chkAutoV_Checked"), QStringLiteral("True")},
          {QStringLiteral("chkMulti_Checked"), QStringLiteral("True")},
          {QStringLiteral("dlgDir_InitialDir"), QStringLiteral("/srv/pages")},
          {QStringLiteral("PixelsPerInch"), CurrentPpi()},
          {QStringLiteral("NormPos"), QStringLiteral("10,20,610,420")},
          {QStringLiteral("ShowCmd"), QStringLiteral("3")}});
    auto window = ShownWindow();
    QVERIFY(!window->chkAutoV->isChecked());
    QVERIFY(window->InSingleMode());
    QVERIFY(window->sysStor.InitialDir(StoredDialog::dlgDir).isEmpty());
    QCOMPARE(window->geometry(), QRect(40, 50, 500, 300));
    QVERIFY(!window->isMaximized());

    // The next save writes the store's own version again.
    window->close();
    // The close still saves, so a restore that was skipped on account of the version counts as
    // done.
    QCOMPARE(Stored(QStringLiteral("FormVersion")), QStringLiteral("0"));
}

// Texts give left, top, right and bottom: "10,20,610,420" becomes 610 - 10 = 600 wide and 420 - 20
// = 400 high. An unusable text, or a density that is absent or different, leaves the designed
// rectangle whole, not partly changed.
void FormStorageTest::placement_data() {
    QTest::addColumn<Values>("values");
    QTest::addColumn<QRect>("expected");
    const QRect designed(40, 50, 500, 300);
    const QRect stored(10, 20, 600, 400);
    const QString normPos = QStringLiteral("NormPos");
    const QString sized = QStringLiteral("NormPos") + ScreenSuffix();
    const QString ppi = QStringLiteral("PixelsPerInch");

    QTest::newRow("plain rectangle, same density")
        << Values{{normPos, QStringLiteral("10,20,610,420")}, {ppi, CurrentPpi()}} << stored;
    QTest::newRow("screen-size rectangle wins") << Values{{normPos, QStringLiteral("1,2,301,202")},
                                                          {sized, QStringLiteral("10,20,610,420")},
                                                          {ppi, CurrentPpi()}}
                                                << stored;
    // Any other density will do; on a 96 screen the stored value becomes 120.
    QTest::newRow("other density") << Values{{normPos, QStringLiteral("10,20,610,420")},
                                             {ppi, QString::number(CurrentPpi().toInt() + 24)}}
                                   << designed;
    QTest::newRow("no density") << Values{{normPos, QStringLiteral("10,20,610,420")}} << designed;
    QTest::newRow("left equals right")
        << Values{{normPos, QStringLiteral("610,20,610,420")}, {ppi, CurrentPpi()}} << designed;
    QTest::newRow("left beyond right")
        << Values{{normPos, QStringLiteral("620,20,610,420")}, {ppi, CurrentPpi()}} << designed;
    QTest::newRow("three numbers")
        << Values{{normPos, QStringLiteral("10,20,610")}, {ppi, CurrentPpi()}} << designed;
    QTest::newRow("not numbers") << Values{{normPos, QStringLiteral("a,b,c,d")},
                                           {ppi, CurrentPpi()}}
                                 << designed;
    QTest::newRow("no rectangle") << Values{{ppi, CurrentPpi()}} << designed;
}

void FormStorageTest::placement() {
    QFETCH(Values, values);
    QFETCH(QRect, expected);
    Seed(values);
    auto window = ShownWindow();
    QCOMPARE(window->geometry(), expected);
}

// 3 maximises and 2, 6 and 7 minimise; the other numbers tried, and text that is no number, open
// the window normally. Each text serves as its row's name, so a failure shows which one it was.
void FormStorageTest::showCmd_data() {
    QTest::addColumn<QString>("showCmd");
    QTest::addColumn<int>("state");
    const int normal = Qt::WindowNoState;
    const int minimised = Qt::WindowMinimized;
    const int maximised = Qt::WindowMaximized;
    for (const char* text : {"1", "5", "9", "0", "4", "8", "10", "x"}) {
        QTest::newRow(text) << QString::fromLatin1(text) << normal;
    }
    for (const char* text : {"2", "6", "7"}) {
        QTest::newRow(text) << QString::fromLatin1(text) << minimised;
    }
    QTest::newRow("3") << QStringLiteral("3") << maximised;
    QTest::newRow("3 with blanks") << QStringLiteral(" 3 ") << maximised;
}

void FormStorageTest::showCmd() {
    QFETCH(QString, showCmd);
    QFETCH(int, state);
    // No rectangle or density is seeded, so the window state has to come back without a placement.
    Seed({{QStringLiteral("ShowCmd"), showCmd}});
    auto window = ShownWindow();
    QCOMPARE(int(window->windowState()), state);
}

// While maximised the window covers the screen, but NormPos must still hold the rectangle it
// returns to. Otherwise the next run's showNormal would have the wrong size to go back to.
void FormStorageTest::maximisedWindowSavesItsNormalRectangle() {
    Seed({{QStringLiteral("ShowCmd"), QStringLiteral("3")},
          {QStringLiteral("PixelsPerInch"), CurrentPpi()},
          {QStringLiteral("NormPos"), QStringLiteral("10,20,610,420")}});
    auto window = ShownWindow();
    QVERIFY(window->isMaximized());
    window->close();
    QCOMPARE(Stored(QStringLiteral("ShowCmd")), QStringLiteral("3"));
    QCOMPARE(Stored(QStringLiteral("NormPos")), QStringLiteral("10,20,610,420"));
    QCOMPARE(Stored(QStringLiteral("NormPos") + ScreenSuffix()), QStringLiteral("10,20,610,420"));

    // The first window is still alive here, though closed. Its destructor runs at the end of the
    // test and, having saved on close, is expected not to save again.
    auto again = ShownWindow();
    QVERIFY(again->isMaximized());
    again->showNormal();
    QCOMPARE(again->geometry(), QRect(10, 20, 600, 400));
}

// One folder has a blank inside and the other a comma, which an ini file also uses to separate
// list items. Both must come back as the single texts they were.
void FormStorageTest::initialFoldersRoundTrip() {
    const QString dirFolder = QStringLiteral("/home/someone/Saved Pages");
    const QString openFolder = QStringLiteral("/home/someone/Searches, old");
    {
        auto window = ShownWindow();
        window->sysStor.SetInitialDir(StoredDialog::dlgDir, dirFolder);
        window->sysStor.SetInitialDir(StoredDialog::dlgOpen, openFolder);
        window->close();
    }
    QCOMPARE(Stored(QStringLiteral("dlgDir_InitialDir")), dirFolder);
    QCOMPARE(Stored(QStringLiteral("dlgOpen_InitialDir")), openFolder);
    {
        // This window is never closed, so its destructor saves. The block ends it before the Seed
        // below, which that save would otherwise overwrite.
        auto window = ShownWindow();
        QCOMPARE(window->sysStor.InitialDir(StoredDialog::dlgDir), dirFolder);
        QCOMPARE(window->sysStor.InitialDir(StoredDialog::dlgOpen), openFolder);
    }
    // A folder written by hand with blanks around it.
    Seed({{QStringLiteral("dlgOpen_InitialDir"), QStringLiteral("  /srv/searches\t")}});
    auto window = ShownWindow();
    QCOMPARE(window->sysStor.InitialDir(StoredDialog::dlgOpen), QStringLiteral("/srv/searches"));
    // Seed left this key alone, so the folder from the first window is still there.
    QCOMPARE(window->sysStor.InitialDir(StoredDialog::dlgDir), dirFolder);
}

void FormStorageTest::noSaveBeforeRestore() {
    {
        StoredWindow window; // never shown: no restore, so neither close nor destruction saves
        window.chkAutoV->setChecked(true);
        // Save is also called directly, as the refusal must lie in Save and not in the event
        // handlers.
        window.sysStor.Save(window, false);
        window.close();
    }
    QVERIFY(!QFile::exists(Store().fileName()));
    // A QSettings object also sees values set elsewhere in the process that have not reached the
    // file yet, so this covers more than the file check above.
    QVERIFY(Store().childGroups().isEmpty());
}

void FormStorageTest::destructionSavesOnlyWhenCloseDidNot() {
    {
        auto window = ShownWindow();
        window->close();
        // A change made after the close must be lost: the stored text stays "False", which shows
        // that the destructor did not save a second time.
        window->chkAutoV->setChecked(true);
    }
    QCOMPARE(Stored(QStringLiteral("Visible")), QStringLiteral("0"));
    QCOMPARE(Stored(QStringLiteral("chkAutoV_Checked")), QStringLiteral("False"));
    {
        // The store now holds Visible 0 and an unticked box, so finding 1 and "True" afterwards
        // can come only from the save in the destructor.
        auto window = ShownWindow();
        window->chkAutoV->setChecked(true);
    }
    QCOMPARE(Stored(QStringLiteral("Visible")), QStringLiteral("1"));
    QCOMPARE(Stored(QStringLiteral("chkAutoV_Checked")), QStringLiteral("True"));
}

void FormStorageTest::failingPropertyDoesNotStopTheRestore() {
    Seed({{QStringLiteral("chkAutoV_Checked"), QStringLiteral("True")},
          {QStringLiteral("chkMulti_Checked"), QStringLiteral("True")},
          {QStringLiteral("chkWhole2_Checked"), QStringLiteral("True")},
          {QStringLiteral("dlgOpen_InitialDir"), QStringLiteral("/srv/searches")}});
    StoredWindow window;
    // Set before show(), so the throw happens inside the restore. The values after chkAutoV must
    // still arrive, and the box itself stays ticked because it changed before its handler ran.
    window.failAutoV = true;
    window.show();
    QVERIFY(window.chkAutoV->isChecked());
    QVERIFY(window.InMultiMode());
    QVERIFY(window.chkWhole2->isChecked());
    QCOMPARE(window.sysStor.InitialDir(StoredDialog::dlgOpen), QStringLiteral("/srv/searches"));
}

void FormStorageTest::unwritableStoreIsReported() {
    StoredWindow window;
    window.show();
    // Needed for the check below to mean anything: a window that was not restored would skip the
    // save and so throw nothing.
    QVERIFY(window.sysStor.Restored());
    // A folder where the settings file should be: no file can be written there, even by root.
    QVERIFY(QDir().mkpath(Store().fileName()));
    QVERIFY_THROWS_EXCEPTION(vestrel::FileCreateError, window.sysStor.Save(window, false));
    // The folder goes before the window does, so a save made by the destructor no longer meets it.
    QDir(Store().fileName()).removeRecursively();
}

// The struct alone, as a front end without a window uses it: every value set comes back, and a
// store that holds none of them gives a struct with nothing set.
void FormStorageTest::settingsRoundTripWithoutAWindow() {
    // A made-up screen size will do, since the suffix is passed in and no screen is asked for it.
    const QString suffix = QStringLiteral("(1920x1080)");
    QVERIFY(!vestrel::LoadSettings(suffix).AutoVerify.has_value());

    vestrel::Settings saved;
    saved.FormVersion = 1;
    saved.NormPos = vestrel::WindowRectangle{10, 20, 810, 620};
    saved.PixelsPerInch = 96;
    saved.ShowCmd = 3;
    saved.AutoVerify = true;
    saved.Multi = true;
    // A stored false must come back as a set value, distinct from a field with nothing set.
    saved.Single = false;
    saved.Whole1 = false;
    saved.Whole2 = true;
    saved.ResultsOnly = true;
    saved.DirInitialDir = "/home/someone/Saved Pages";
    saved.OpenInitialDir = "/home/someone/Searches, old";
    // 33 and 5 differ from the window's design values 8 and 2, so defaults could not pass for
    // them.
    saved.ParallelRequests = 33;
    saved.PerHost = 5;
    vestrel::SaveSettings(saved, suffix, false);

    QCOMPARE(vestrel::LoadSettings(suffix), saved);
    // Another screen size has no placement of its own: the plain one is used.
    QCOMPARE(vestrel::LoadSettings(QStringLiteral("(640x480)")).NormPos, saved.NormPos);
}

int main(int argc, char* argv[]) {
    // The store is found through the run's own XDG_CONFIG_HOME, not pinned as RunGuiTest pins it:
    // that lookup is what these tests check.
    const vestrel::test::GuiTestHome home;
    // Stops before the application and the tests exist, so nothing touches the settings without a
    // folder of the run's own.
    if (!home.IsValid()) {
        return 1;
    }
    QApplication app(argc, argv);
    FormStorageTest test(home.ConfigFolder());
    // qExec returns the number of failed tests, so the program ends with 0 just when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "form_storage_gui_test.moc"
