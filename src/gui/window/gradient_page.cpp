#include "gui/window/gradient_page.h"

#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

namespace vestrel {

// The page is always light, whatever the desktop's colours: its controls take the style's own
// light colours, so a dark desktop palette cannot put light text on the white gradient.
GradientPage::GradientPage(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setPalette(style()->standardPalette());
}

void GradientPage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, Qt::white);
    gradient.setColorAt(1.0, QColor(0xc6, 0xd3, 0xec));
    painter.fillRect(rect(), gradient);
}

} // namespace vestrel
