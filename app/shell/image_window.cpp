#include "image_window.h"

#include "../controls/tool_window_access.h"
#include "program_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

namespace pb {

namespace {
constexpr int kZoomSteps[] = {25, 50, 100, 150, 200, 300, 400, 600, 800};
} // namespace

ImageWindow::ImageWindow(QWidget *parent) : QWidget(parent, Qt::Window) {
    setObjectName("imageWindow");
    MarkAsToolWindow(this);
    setWindowTitle(QString::fromUtf8(IsChinese() ? "指纹图像" : "Fingerprint image"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto *smaller = new QPushButton(QString::fromUtf8("−"), this);
    smaller->setObjectName("zoomOut");
    auto *larger = new QPushButton("+", this);
    larger->setObjectName("zoomIn");
    auto *real = new QPushButton("1:1", this);
    real->setObjectName("realSize");
    zoomText_ = new QLabel(this);
    zoomText_->setObjectName("zoom");
    for (QPushButton *button : {smaller, larger, real}) {
        button->setFixedWidth(40);
        bar->addWidget(button);
    }
    bar->addWidget(zoomText_);
    bar->addStretch();
    layout->addLayout(bar);
    scroll_ = new QScrollArea(this);
    view_ = new QLabel(this);
    view_->setObjectName("picture");
    view_->setAlignment(Qt::AlignCenter);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignCenter);
    layout->addWidget(scroll_);
    connect(smaller, &QPushButton::clicked, this, [this] {
        const int *step = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), zoom_);
        setZoom(step == std::begin(kZoomSteps) ? kZoomSteps[0] : *(step - 1));
    });
    connect(larger, &QPushButton::clicked, this, [this] {
        const int *step = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), zoom_);
        setZoom(step == std::end(kZoomSteps) ? kZoomSteps[std::size(kZoomSteps) - 1] : *step);
    });
    connect(real, &QPushButton::clicked, this, [this] { setZoom(100); });
    resize(256 + 60, 288 + 90);
    UpdateView();
}

void ImageWindow::showPicture(const QImage &picture) {
    picture_ = picture;
    UpdateView();
}

void ImageWindow::setZoom(int percent) {
    zoom_ = std::clamp(percent, kZoomSteps[0], kZoomSteps[std::size(kZoomSteps) - 1]);
    UpdateView();
}

void ImageWindow::wheelEvent(QWheelEvent *event) {
    // Ctrl + wheel zooms; the plain wheel scrolls.
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QWidget::wheelEvent(event);
        return;
    }
    setZoom(event->angleDelta().y() > 0 ? zoom_ * 2 : zoom_ / 2);
    event->accept();
}

void ImageWindow::UpdateView() {
    zoomText_->setText(QString("%1%").arg(zoom_));
    if (picture_.isNull()) {
        view_->setPixmap({});
        view_->resize(view_->sizeHint());
        return;
    }
    const QSize size = picture_.size() * zoom_ / 100;
    // Pixels stay sharp: an enlarged fingerprint shows its single pixels.
    view_->setPixmap(
        QPixmap::fromImage(picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    view_->resize(size);
}

} // namespace pb
