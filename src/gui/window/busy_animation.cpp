/*
 * Draws every frame of the spinner once, in the constructor, so that a repaint only copies a
 * finished picture. While the timer runs, Advance steps frame_ round the ring and asks for a
 * repaint, and paintEvent shows the frame it points to. The timer's running state is also the
 * active flag, so there is no second flag to keep in step.
 */
#include "gui/window/busy_animation.h"

#include <QPainter>
#include <QtMath>

namespace vestrel {
namespace {

// Frame k: 24 dots on a ring, the head at dot k, a fading tail behind it.
QPixmap DrawFrame(int frame) {
    constexpr int kDots = BusyAnimation::kFrameCount;
    constexpr int kTail = 12;
    // The head's radius is 5, so the ring reaches 29 pixels from the centre, inside the 34 to the
    // edge.
    constexpr qreal kRing = 24.0;
    constexpr qreal kCentre = BusyAnimation::kFrameSize / 2.0;
    const QColor navy(0, 0, 128);

    QPixmap picture(BusyAnimation::kFrameSize, BusyAnimation::kFrameSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int dot = 0; dot < kDots; ++dot) {
        // Adding kDots keeps the value from going negative where the tail wraps. In frame 2, dot
        // 23 gives 27 % 24 = 3, so its strength is 0.75, its opacity 0.8 and its radius 4.375.
        const int behind = (frame - dot + kDots) % kDots;
        QColor colour = navy;
        qreal radius = 2.0;
        if (behind < kTail) {
            const qreal strength = 1.0 - qreal(behind) / kTail;
            colour.setAlphaF(0.2 + 0.8 * strength);
            radius = 2.5 + 2.5 * strength;
        } else {
            colour.setAlphaF(0.15);
        }
        // Dot 0 at the top, going clockwise.
        const qreal angle = qDegreesToRadians(360.0 * dot / kDots - 90.0);
        const QPointF centre(kCentre + kRing * qCos(angle), kCentre + kRing * qSin(angle));
        painter.setBrush(colour);
        painter.drawEllipse(centre, radius, radius);
    }
    return picture;
}

} // namespace

BusyAnimation::BusyAnimation(QWidget* parent) : QWidget(parent) {
    setObjectName("sysAni");
    setFixedSize(kFrameSize, kFrameSize);
    setAttribute(Qt::WA_TranslucentBackground);
    frames_.reserve(kFrameCount);
    for (int k = 0; k < kFrameCount; ++k) {
        frames_.push_back(DrawFrame(k));
    }
    timer_.setInterval(kFrameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &BusyAnimation::Advance);
}

void BusyAnimation::SetActive(bool active) {
    // Starting a running QTimer restarts its interval, so repeated calls would hold back the next
    // frame.
    if (active == Active()) {
        return;
    }
    if (active) {
        timer_.start();
    } else {
        timer_.stop();
        frame_ = 0;
        update();
    }
}

void BusyAnimation::Advance() {
    frame_ = (frame_ + 1) % kFrameCount;
    update();
}

void BusyAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPixmap& picture = frames_[size_t(frame_)];
    painter.drawPixmap((width() - picture.width()) / 2, (height() - picture.height()) / 2, picture);
}

} // namespace vestrel
