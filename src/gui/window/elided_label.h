// A one-line label that never asks for more width than it gets: a text too long for it is drawn
// cut with "…", and text() keeps it whole.
#pragma once

#include <QLabel>

namespace vestrel {

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vestrel
