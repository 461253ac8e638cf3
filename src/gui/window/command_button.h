// A command button of the strip: 60x70, picture above caption, grey picture and navy caption
// while idle, coloured picture and white caption while the pointer is over it.
#pragma once

#include <QToolButton>

namespace vestrel {

class CommandButton : public QToolButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 60;
    static constexpr int kHeight = 70;

    // `caption` carries its mnemonic ("&New"); `picture` indexes the command pictures.
    CommandButton(const QString& objectName, const QString& caption, const QString& hint,
                  int picture, QWidget* parent = nullptr);

    // Breaks the caption between words where it is wider than the button.
    void SetWrapCaption(bool wrap);

private:
    // Narrows, then shrinks, the caption's font until its longest line fits the button.
    void FitCaption();

    QString caption_;
};

} // namespace vestrel
