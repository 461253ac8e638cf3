// The busy animation `sysAni`: a spinner of 24 frames drawn by the program, one frame every
// 100 ms while active, the first frame while inactive.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <vector>

namespace vestrel {

class BusyAnimation : public QWidget {
    Q_OBJECT

public:
    static constexpr int kFrameCount = 24;
    static constexpr int kFrameSize = 68;
    static constexpr int kFrameIntervalMs = 100;

    explicit BusyAnimation(QWidget* parent = nullptr);

    void SetActive(bool active);
    bool Active() const { return timer_.isActive(); }
    int Frame() const { return frame_; }
    const QPixmap& FramePicture(int frame) const { return frames_.at(size_t(frame)); }

    QSize sizeHint() const override { return {kFrameSize, kFrameSize}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Advance();

    std::vector<QPixmap> frames_;
    QTimer timer_;
    int frame_ = 0;
};

} // namespace vestrel
