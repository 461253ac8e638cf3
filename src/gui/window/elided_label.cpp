/*
 * Asks the layout for no width and cuts the text only while painting, so text() is never altered.
 */
#include "gui/window/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace vestrel {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    // Ignored lets the label take whatever width the layout has to give.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
    return {0, QLabel::sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    // Cut anew at each paint, so a wider label shows more of the text.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

} // namespace vestrel
