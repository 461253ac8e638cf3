/*
 * Sets up a tool button of fixed size and fits its caption to it. caption_ keeps the caption as
 * given, while text() holds the form on show, possibly broken into lines. SetWrapCaption breaks
 * caption_ afresh, and FitCaption then measures text() and changes only the font, which it narrows
 * or shrinks but does not enlarge.
 */
#include "gui/window/command_button.h"

#include "gui/window/pictures.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

namespace vestrel {
namespace {

// Idle: navy caption on the page. Hovered: white caption on a navy plate, so it stays legible.
constexpr const char* kButtonStyle = R"(
QToolButton { color: navy; background: transparent; border: 1px solid transparent;
              border-radius: 4px; padding: 1px; }
QToolButton:hover { color: white; border-color: #1b2f6e;
                    background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                                                stop:0 #4a6cc2, stop:1 #1b2f6e); }
QToolButton:pressed { background: #1b2f6e; }
)";

// The caption's width inside the button's border and padding.
constexpr int kRoom = CommandButton::kWidth - 6;

// The mnemonic's ampersand is not drawn, so it must not count in the width: "&New" is measured as
// "New".
QString CaptionShownText(QString caption) {
    return caption.remove('&');
}

} // namespace

CommandButton::CommandButton(const QString& objectName, const QString& caption, const QString& hint,
                             int picture, QWidget* parent)
    : QToolButton(parent), caption_(caption) {
    setObjectName(objectName);
    setText(caption);
    setToolTip(hint);
    setIcon(CommandIcon(picture));
    setIconSize(QSize(kCommandPictureSize, kCommandPictureSize));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setAutoRaise(true); // the hovered state draws the icon's Active (coloured) form
    setFixedSize(kWidth, kHeight);
    setFocusPolicy(Qt::TabFocus);
    QFont small = font();
    small.setPointSizeF(7.5);
    setFont(small);
    setStyleSheet(kButtonStyle);
    FitCaption();
}

void CommandButton::SetWrapCaption(bool wrap) {
    if (!wrap) {
        setText(caption_);
        return;
    }
    const QFontMetrics metrics(font());
    const int room = kRoom;
    QStringList lines;
    // A word joins the last line while the joined text fits 54 pixels, otherwise it starts a new
    // one. Words of 22 and 35 pixels with a 3 pixel space come to 60 and are split. A single word
    // that is too wide still gets its own line and is left to FitCaption.
    for (const QString& word : caption_.split(' ', Qt::SkipEmptyParts)) {
        if (!lines.isEmpty() &&
            metrics.horizontalAdvance(CaptionShownText(lines.last() + ' ' + word)) <= room) {
            lines.last() += ' ' + word;
        } else {
            lines << word;
        }
    }
    setText(lines.join('\n'));
    FitCaption();
}

void CommandButton::FitCaption() {
    constexpr qreal kSmallest = 6.0;
    const QStringList lines = CaptionShownText(text()).split('\n');
    const auto widest = [&lines](const QFont& f) {
        const QFontMetrics metrics(f);
        int widest = 0;
        for (const QString& line : lines) {
            widest = std::max(widest, metrics.horizontalAdvance(line));
        }
        return widest;
    };
    QFont fitted = font();
    // Narrowing comes first because it keeps the letters' height.
    if (widest(fitted) > kRoom) {
        fitted.setStretch(QFont::Condensed);
    }
    // From 7.5 points this takes at most three steps, to 6.0; a caption still too wide then stays
    // at that size.
    while (widest(fitted) > kRoom && fitted.pointSizeF() > kSmallest) {
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    }
    setFont(fitted);
}

} // namespace vestrel
