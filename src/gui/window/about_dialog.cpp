/*
 * Builds a box of fixed size from labels and layouts, with the credits composed separately by
 * AboutCreditsText. The constructor can only set the inner size, because the window manager's
 * frame is not known until the box is shown. The first showEvent therefore calls FitFrameAndCentre
 * to take the frame off the inner size and place the box over its owner.
 */
#include "gui/window/about_dialog.h"

#include "documents/maker_site.h"
#include "gui/window/app_icon.h"
#include "gui/window/link_opener.h"

#include <QFont>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

namespace vestrel {

namespace {

// The picture's label is a little larger than the 64 by 64 icon centred in it.
constexpr int kImageWidth = 69;
constexpr int kImageHeight = 65;

// The size is in pixels, not points, so the text keeps its proportion to the fixed box whatever
// the screen's dots per inch.
QFont MakeFont(const char* family, int pixelSize) {
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

} // namespace

// The mail domain is the host part of kMakerWebsite, without scheme or path, so changing the site
// changes the address too. The marker %1 stands twice in the text, and the single arg call fills
// both places. The result is HTML, which is why the angle brackets around the address are written
// as entities.
QString AboutCreditsText() {
    const QString mail =
        QStringLiteral("vestrel@") + QUrl(QString::fromLatin1(kMakerWebsite)).host();
    return QStringLiteral(
               "Written by Brannock &lt;<a href=\"mailto:%1\">%1</a>&gt;<br>"
               "<i>Copyright &copy; Brannock. No warranty of any kind.</i><br>"
               "<b>Please read the help file for more information.</b><br>"
               "Icons: the Oxygen icon theme by <a href=\"https://www.kde.org/\">KDE</a>.<br>"
               "Thanks to the makers of <a href=\"https://www.qt.io/\">Qt</a> and "
               "<a href=\"https://curl.se/\">libcurl</a>.")
        .arg(mail);
}

TfrmAbout::TfrmAbout(QWidget* owner, const QString& version) : QDialog(owner) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Vestrel"));
    setFixedSize(kWidth, kHeight);

    auto* imgAbout = new QLabel(this);
    imgAbout->setObjectName(QStringLiteral("imgAbout"));
    imgAbout->setFixedSize(kImageWidth, kImageHeight);
    imgAbout->setAlignment(Qt::AlignCenter);
    // The size is in logical pixels: at a device pixel ratio of 2 the pixmap can hold 128 by 128
    // real pixels and still takes up 64 by 64 in the box.
    imgAbout->setPixmap(ApplicationIcon().pixmap(QSize(64, 64), devicePixelRatioF()));

    auto* lblTitle = new QLabel(QStringLiteral("Vestrel"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(MakeFont("Arial", 29));

    auto* lblVersion = new QLabel(QStringLiteral("Version ") + version, this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setFont(MakeFont("Times New Roman", 13));

    // The links come from the program itself, but they still go through the opener that lets
    // only web and mail addresses out, never a file or a program.
    auto* lblCredits = new QLabel(AboutCreditsText(), this);
    lblCredits->setObjectName(QStringLiteral("lblCredits"));
    lblCredits->setTextFormat(Qt::RichText);
    lblCredits->setWordWrap(true);
    // With this on, QLabel would open links itself and linkActivated would not be emitted,
    // bypassing the handler below. The interaction flags on the next line are what make the links
    // clickable.
    lblCredits->setOpenExternalLinks(false);
    lblCredits->setTextInteractionFlags(Qt::TextBrowserInteraction);
    lblCredits->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont creditsFont = lblCredits->font();
    creditsFont.setPixelSize(11);
    lblCredits->setFont(creditsFont);
    connect(lblCredits, &QLabel::linkActivated, this,
            [](const QString& link) { OpenWebOrMailAddress(QUrl(link)); });

    auto* btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter presses the default button, so it closes the box.
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    // The stretches above and below centre the title and version against the picture's height.
    names->addStretch();
    names->addWidget(lblTitle);
    names->addWidget(lblVersion);
    names->addStretch();

    auto* head = new QHBoxLayout;
    head->addStretch();
    head->addWidget(imgAbout);
    head->addSpacing(8);
    head->addLayout(names);
    head->addStretch();

    auto* foot = new QHBoxLayout;
    foot->addStretch();
    foot->addWidget(btnOK);
    foot->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(head);
    // The credits take all the spare height, which holds the picture at the top and the button at
    // the bottom.
    layout->addWidget(lblCredits, 1);
    layout->addLayout(foot);
}

void TfrmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Done for the first show only; a later one would pull back a box the user has moved.
    if (!fitted_) {
        fitted_ = true;
        FitFrameAndCentre();
    }
}

// The box's size is its outer size: where the window manager adds a frame, the inside shrinks
// by the frame so the whole box stays 352 by 217, and it is centred on its owner again.
void TfrmAbout::FitFrameAndCentre() {
    // A frame 1 pixel wide at the sides and bottom with a 30 pixel title bar gives 2 by 31, so the
    // inside becomes 350 by 186. Without a frame the difference is zero and the size stays.
    const QSize frame = frameGeometry().size() - geometry().size();
    if (frame.width() > 0 || frame.height() > 0) {
        setFixedSize(kWidth - frame.width(), kHeight - frame.height());
    }
    if (const QWidget* owner = parentWidget()) {
        // The owner may be a widget inside a window, so its whole window is used. move places the
        // corner of the frame, which is why the outer rectangle is the one centred.
        const QRect ownerFrame = owner->window()->frameGeometry();
        QRect box = frameGeometry();
        box.moveCenter(ownerFrame.center());
        move(box.topLeft());
    }
}

} // namespace vestrel
