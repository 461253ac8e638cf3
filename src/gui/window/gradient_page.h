// A page of the command strip: a vertical gradient that starts from white.
#pragma once

#include <QWidget>

namespace vestrel {

class GradientPage : public QWidget {
    Q_OBJECT

public:
    explicit GradientPage(const QString& objectName, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace vestrel
