// The about box: the program's picture, name, version and credits.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vestrel {

class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    // version: the program's version text; the build's own version number by default.
    explicit TfrmAbout(QWidget* owner, const QString& version = QStringLiteral(VESTREL_VERSION));

    // The outer size, window frame included.
    static constexpr int kWidth = 352;
    static constexpr int kHeight = 217;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitFrameAndCentre();

    bool fitted_ = false;
};

// The credits text: who made it, the notice, where to read more, and whom to thank.
QString AboutCreditsText();

} // namespace vestrel
