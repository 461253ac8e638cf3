// The about box and the other commands of the "Help" page.
#include "common/program_paths.h"
#include "gui/gui_test_run.h"
#include "gui/window/about_dialog.h"
#include "gui/window/app_icon.h"
#include "gui/window/help_commands.h"
#include "gui/window/link_opener.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

using vestrel::TfrmAbout;

namespace {

// Records what would have been handed to the desktop instead of opening it.
class OpenerRecorder {
public:
    // SetDesktopOpener hands back the opener it replaces, which is kept so that the destructor can
    // put it back. The installed lambda holds this object's address, so the recorder must not be
    // copied and has to outlive every command run under it.
    OpenerRecorder() {
        previous_ = vestrel::SetDesktopOpener([this](const QUrl& url) {
            opened.push_back(url);
            // Reporting success makes the code under test take the path of a link that did open.
            return true;
        });
    }
    ~OpenerRecorder() { vestrel::SetDesktopOpener(previous_); }
    OpenerRecorder(const OpenerRecorder&) = delete;
    OpenerRecorder& operator=(const OpenerRecorder&) = delete;

    std::vector<QUrl> opened;

private:
    vestrel::DesktopOpener previous_;
};

// Returns the targets in the order they stand in the text, with repeats kept. Only attributes in
// double quotes are matched, and the capture leaves the quotes out.
QStringList Links(const QString& richText) {
    QStringList links;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(richText); it.hasNext();) {
        links << it.next().captured(1);
    }
    return links;
}

} // namespace

// Qt Test calls init and cleanup around every test function and every data row, so each one gets a
// fresh owner window. The boxes built on the stack are children of that window and are gone before
// cleanup deletes it; a box that outlived its test would be deleted by its parent as well.
class AboutDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void captionSizeAndPlace();
    void picture();
    void titleAndVersionLabels();
    void versionText_data();
    void versionText();
    void creditsLabel();
    void creditsLinksOpenThroughTheSafeOpener();
    void unsafeAddressesAreRefused_data();
    void unsafeAddressesAreRefused();
    void okClosesWithOk();
    void aboutCommandShowsAndDestroysTheBox();
    void contentsOpensTheGuideBesideTheProgram();
    void websiteOpensTheMakerSite();
    void applicationIcon();

private:
    std::unique_ptr<QMainWindow> owner_;
};

void AboutDialogTest::init() {
    owner_ = std::make_unique<QMainWindow>();
    // A fixed place and size give the centring check a known window to measure against.
    owner_->setGeometry(120, 80, 718, 500);
    owner_->show();
}

void AboutDialogTest::cleanup() {
    owner_.reset();
}

void AboutDialogTest::captionSizeAndPlace() {
    TfrmAbout about(owner_.get());
    about.show();
    QCOMPARE(about.objectName(), QStringLiteral("frmAbout"));
    QCOMPARE(about.windowTitle(), QStringLiteral("About Vestrel"));
    QCOMPARE(about.frameGeometry().size(), QSize(352, 217));
    // Both centres are rounded to whole pixels, so a small offset is allowed. The distance is the
    // sum of both axes: 1 and 1 passes, 2 and 1 does not.
    const QPoint offset = about.frameGeometry().center() - owner_->frameGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 2,
             qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));

    // The contents fit even when a window frame takes a title bar's height off the box.
    constexpr int kTitleBarAllowance = 32;
    // The wrapped credits need more height the narrower the box is, so the layout is asked for its
    // height at the real width. The limit works out at 217 - 32 = 185 pixels.
    const int needed = about.layout()->totalHeightForWidth(about.width());
    QVERIFY2(needed <= 217 - kTitleBarAllowance, qPrintable(QString::number(needed)));
    // Only direct children are looked at, because geometry() is relative to the parent and would
    // not compare with the box's own rectangle for deeper widgets.
    for (const QWidget* child : about.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QVERIFY2(about.rect().contains(child->geometry()), qPrintable(child->objectName()));
    }

    if (const QByteArray dir = qgetenv("VESTREL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        about.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("about.png")));
    }
}

void AboutDialogTest::picture() {
    TfrmAbout about(owner_.get());
    const auto* imgAbout = about.findChild<QLabel*>(QStringLiteral("imgAbout"));
    QVERIFY(imgAbout != nullptr);
    // The box is never shown in this test, so the size must already hold when the constructor
    // returns.
    QCOMPARE(imgAbout->size(), QSize(69, 65));
    QCOMPARE(imgAbout->alignment(), Qt::AlignCenter);
    QVERIFY(!imgAbout->pixmap().isNull());
}

void AboutDialogTest::titleAndVersionLabels() {
    TfrmAbout about(owner_.get());
    const auto* title = about.findChild<QLabel*>(QStringLiteral("lblTitle"));
    QVERIFY(title != nullptr);
    QCOMPARE(title->text(), QStringLiteral("Vestrel"));
    // family() gives the family asked for, not the one the system matched, so this passes on a
    // machine without the font. pixelSize() is -1 for a font sized in points, so the size below
    // has to be set in pixels.
    QCOMPARE(title->font().family(), QStringLiteral("Arial"));
    QVERIFY(title->font().bold());
    QCOMPARE(title->font().pixelSize(), 29);

    const auto* version = about.findChild<QLabel*>(QStringLiteral("lblVersion"));
    QVERIFY(version != nullptr);
    QCOMPARE(version->text(), QStringLiteral("Version " VESTREL_VERSION));
    QCOMPARE(version->font().family(), QStringLiteral("Times New Roman"));
    QVERIFY(version->font().bold());
    QCOMPARE(version->font().pixelSize(), 13);
}

void AboutDialogTest::versionText_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("label");
    QTest::newRow("four parts") << "1.0.0.26"
                                << "Version 1.0.0.26";
    // An empty version leaves the word and its trailing space; nothing is put in its place.
    QTest::newRow("none") << ""
                          << "Version ";
}

void AboutDialogTest::versionText() {
    QFETCH(QString, version);
    QFETCH(QString, label);
    TfrmAbout about(owner_.get(), version);
    QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), label);
}

void AboutDialogTest::creditsLabel() {
    TfrmAbout about(owner_.get());
    const auto* credits = about.findChild<QLabel*>(QStringLiteral("lblCredits"));
    QVERIFY(credits != nullptr);
    QCOMPARE(credits->textFormat(), Qt::RichText);
    // With external links switched on, QLabel would open a link itself and not emit linkActivated,
    // and the program's own check of the address would be passed by.
    QVERIFY(!credits->openExternalLinks());
    QVERIFY(credits->wordWrap());

    // In order: attribution with a mail link, notice in italics, the help request in bold, the
    // icon set with its maker's link, the thanks with the libraries' links.
    const QString text = credits->text();
    const qsizetype mail =
        text.indexOf(QStringLiteral("href=\"mailto:vestrel@brannock.example.com\""));
    const qsizetype notice = text.indexOf(QStringLiteral("<i>"));
    const qsizetype help = text.indexOf(QStringLiteral("<b>Please read the help file for more"));
    const qsizetype icons = text.indexOf(QStringLiteral("Oxygen"));
    const qsizetype thanks = text.indexOf(QStringLiteral("Thanks"));
    // indexOf gives -1 for a missing piece. With mail at 0 or later and each position strictly
    // greater than the one before, the chain also proves that every piece is there.
    QVERIFY(mail >= 0);
    QVERIFY(mail < notice && notice < help && help < icons && icons < thanks);
    QCOMPARE(text.count(QStringLiteral("<br>")), 4);
    QCOMPARE(Links(text), (QStringList{QStringLiteral("mailto:vestrel@brannock.example.com"),
                                       QStringLiteral("https://www.kde.org/"),
                                       QStringLiteral("https://www.qt.io/"),
                                       QStringLiteral("https://curl.se/")}));
}

void AboutDialogTest::creditsLinksOpenThroughTheSafeOpener() {
    OpenerRecorder recorder;
    TfrmAbout about(owner_.get());
    auto* credits = about.findChild<QLabel*>(QStringLiteral("lblCredits"));
    const QStringList links = Links(credits->text());
    for (const QString& link : links) {
        // Emitting the signal stands in for a click, so the test does not depend on where the text
        // layout puts each link.
        emit credits->linkActivated(link);
    }
    // QCOMPARE leaves the test on a mismatch, so the loop below cannot index past the end of the
    // recorded list.
    QCOMPARE(int(recorder.opened.size()), int(links.size()));
    for (qsizetype i = 0; i < links.size(); ++i) {
        QCOMPARE(recorder.opened[size_t(i)], QUrl(links[i]));
    }
}

void AboutDialogTest::unsafeAddressesAreRefused_data() {
    QTest::addColumn<QString>("link");
    // The rows fail for different reasons: a scheme that is not accepted, no scheme at all in the
    // two plain paths, and in the last row a web scheme with an empty host.
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("local path") << "/usr/bin/xterm";
    QTest::newRow("relative path") << "Vestrel.html";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("ftp") << "ftp://example.com/file";
    QTest::newRow("no host") << "http:///etc/passwd";
}

void AboutDialogTest::unsafeAddressesAreRefused() {
    QFETCH(QString, link);
    OpenerRecorder recorder;
    TfrmAbout about(owner_.get());
    emit about.findChild<QLabel*>(QStringLiteral("lblCredits"))->linkActivated(link);
    // The signal above covers the credits label; these calls ask both openers directly. Returning
    // false is not enough, so the recorder must stay empty too.
    QVERIFY(!vestrel::OpenWebAddress(QUrl(link)));
    QVERIFY(!vestrel::OpenWebOrMailAddress(QUrl(link)));
    QVERIFY(recorder.opened.empty());

    // Mail addresses are for the credits only, never a web address.
    QVERIFY(!vestrel::OpenWebAddress(QUrl(QStringLiteral("mailto:someone@example.com"))));
    QVERIFY(recorder.opened.empty());
}

void AboutDialogTest::okClosesWithOk() {
    TfrmAbout about(owner_.get());
    about.show();
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("btnOK"));
    QVERIFY(ok != nullptr);
    QCOMPARE(ok->text(), QStringLiteral("&OK"));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());
}

void AboutDialogTest::aboutCommandShowsAndDestroysTheBox() {
    bool sawModalBox = false;
    // ShowAboutBox does not return until the box is closed, so the click is queued first and runs
    // inside the box's own event loop. The flag is set before the click because the click hides
    // the box.
    QTimer::singleShot(0, this, [&sawModalBox] {
        auto* box = qobject_cast<TfrmAbout*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        sawModalBox = box->isModal() && box->isVisible();
        QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("btnOK")), Qt::LeftButton);
    });
    vestrel::ShowAboutBox(*owner_);
    QVERIFY(sawModalBox);
    // A box merely hidden would remain a child of the main window, and one more would pile up with
    // each use of the command.
    QVERIFY(owner_->findChild<TfrmAbout*>() == nullptr);
}

void AboutDialogTest::contentsOpensTheGuideBesideTheProgram() {
    OpenerRecorder recorder;
    // The space in the folder name checks that the path is turned into a file URL as a whole.
    // toString() shows the space decoded, hence the plain space in the second comparison.
    vestrel::OpenHelpContents(vestrel::ProgramPaths("/opt/vestrel tools/Vestrel"));
    QCOMPARE(int(recorder.opened.size()), 1);
    QCOMPARE(recorder.opened[0],
             QUrl::fromLocalFile(QStringLiteral("/opt/vestrel tools/Vestrel.html")));
    QCOMPARE(recorder.opened[0].toString(),
             QStringLiteral("file:///opt/vestrel tools/Vestrel.html"));
}

void AboutDialogTest::websiteOpensTheMakerSite() {
    OpenerRecorder recorder;
    vestrel::OpenMakerWebsite();
    QCOMPARE(int(recorder.opened.size()), 1);
    QCOMPARE(recorder.opened[0], QUrl(QStringLiteral("https://brannock.example.com/")));
}

void AboutDialogTest::applicationIcon() {
    const QIcon icon = vestrel::ApplicationIcon();
    QVERIFY(!icon.isNull());
    // An icon made of pixmaps is not scaled up, so the size check fails if the largest picture in
    // it is smaller than 48 pixels.
    const QImage image = icon.pixmap(QSize(48, 48)).toImage();
    QCOMPARE(image.size(), QSize(48, 48));
    // Drawn, not blank: a corner is see-through and the middle is not.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QVERIFY(qAlpha(image.pixel(24, 24)) > 0);
}

int main(int argc, char* argv[]) {
    return vestrel::test::RunGuiTest<AboutDialogTest>(argc, argv);
}

#include "about_dialog_gui_test.moc"
