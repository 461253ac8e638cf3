/*
 * Fills the whole widget on each paint with a vertical gradient, white at the top and pale blue at
 * the bottom, scaled to the current height.
 */
#include "app/gradient_page.h"

#include <QLinearGradient>
#include <QPainter>

namespace vestrel {

GradientPage::GradientPage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
}

void GradientPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, QColor(0xc6, 0xd3, 0xec));
    painter.fillRect(rect(), gradient);
}

} // namespace vestrel
