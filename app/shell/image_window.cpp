#include "image_window.h"

#include "../controls/histogram_view.h"
#include "../controls/tool_window_access.h"
#include "program_state.h"
#include "questions.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace pb {

namespace {

constexpr int kZoomSteps[] = {25, 50, 100, 150, 200, 300, 400, 600, 800};
constexpr int kMinZoom = kZoomSteps[0];
constexpr int kMaxZoom = kZoomSteps[std::size(kZoomSteps) - 1];
constexpr int kRealSize = 100;
constexpr int kComparisonGap = 8;
constexpr int kButtonWidth = 40;
constexpr int kHistogramHeight = 70;
constexpr int kPercent = 100;
// Room around the picture at real size: bars above, figures and histogram below.
constexpr int kWindowWidth = 560, kWindowHeight = 520;

QString Text(const char *chinese, const char *english) {
    return QString::fromUtf8(IsChinese() ? chinese : english);
}

int NextStep(int zoom) {
    const int *step = std::upper_bound(std::begin(kZoomSteps), std::end(kZoomSteps), zoom);
    return step == std::end(kZoomSteps) ? kMaxZoom : *step;
}

int PreviousStep(int zoom) {
    const int *step = std::lower_bound(std::begin(kZoomSteps), std::end(kZoomSteps), zoom);
    return step == std::begin(kZoomSteps) ? kMinZoom : *(step - 1);
}

QString FiguresText(const benchcore::ImageQuality &q) {
    return Text("均值 %1  离散度 %2  空白行 %3%", "mean %1  spread %2  blank rows %3%")
        .arg(q.mean, 0, 'f', 1)
        .arg(q.spread, 0, 'f', 1)
        .arg(q.blankRowShare * kPercent, 0, 'f', 1);
}

} // namespace

ImageWindow::ImageWindow(Questions &questions, QWidget *parent)
    : QWidget(parent, Qt::Window), questions_(questions) {
    setObjectName("imageWindow");
    MarkAsToolWindow(this);
    setWindowTitle(Text("指纹图像", "Fingerprint image"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    auto button = [this, bar](const char *name, const QString &text, const QString &accessible,
                              QKeySequence keys) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAccessibleName(accessible);
        b->setShortcut(keys);
        b->setToolTip(accessible + "  (" + keys.toString(QKeySequence::NativeText) + ")");
        bar->addWidget(b);
        return b;
    };
    auto *smaller = button("zoomOut", QString::fromUtf8("−"), Text("缩小", "Zoom out"),
                           QKeySequence(Qt::CTRL | Qt::Key_Minus));
    auto *larger =
        button("zoomIn", "+", Text("放大", "Zoom in"), QKeySequence(Qt::CTRL | Qt::Key_Plus));
    auto *real = button("realSize", "1:1", Text("原始大小", "Real size"),
                        QKeySequence(Qt::CTRL | Qt::Key_0));
    for (QPushButton *b : {smaller, larger, real})
        b->setFixedWidth(kButtonWidth);
    auto *fit = button("fitWindow", Text("适合窗口", "Fit"), Text("适合窗口", "Fit to window"),
                       QKeySequence(Qt::CTRL | Qt::Key_F));
    zoomText_ = new QLabel(this);
    zoomText_->setObjectName("zoom");
    bar->addWidget(zoomText_);
    comparisonBox_ = new QComboBox(this);
    comparisonBox_->setObjectName("comparison");
    comparisonBox_->addItems({Text("单幅", "One image"),
                              Text("并排（当前 | 保留）", "Side by side"),
                              Text("差异 |当前 − 保留|", "Difference")});
    comparisonBox_->setAccessibleName(Text("比较方式", "Comparison"));
    bar->addWidget(comparisonBox_);
    auto *hold = button("holdPicture", Text("保留", "Hold"),
                        Text("保留当前图像以作比较", "Hold this image for comparison"),
                        QKeySequence(Qt::CTRL | Qt::Key_H));
    auto *exportButton =
        button("exportView", Text("导出…", "Export…"), Text("导出视图", "Export the view"),
               QKeySequence(Qt::CTRL | Qt::Key_S));
    bar->addStretch();
    layout->addLayout(bar);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("pictureArea");
    view_ = new QLabel(this);
    view_->setObjectName("picture");
    view_->setAlignment(Qt::AlignCenter);
    view_->setMouseTracking(true);
    view_->installEventFilter(this);
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);

    pixelText_ = new QLabel(this);
    pixelText_->setObjectName("pixelValue");
    figuresText_ = new QLabel(this);
    figuresText_->setObjectName("imageFigures");
    figuresText_->setWordWrap(true);
    histogram_ = new HistogramView(this);
    histogram_->setObjectName("greyHistogram");
    histogram_->setAccessibleName(Text("灰度直方图", "Grey-level histogram"));
    histogram_->setFixedHeight(kHistogramHeight);
    layout->addWidget(pixelText_);
    layout->addWidget(figuresText_);
    layout->addWidget(histogram_);

    connect(smaller, &QPushButton::clicked, this, [this] { setZoom(PreviousStep(zoom_)); });
    connect(larger, &QPushButton::clicked, this, [this] { setZoom(NextStep(zoom_)); });
    connect(real, &QPushButton::clicked, this, [this] { setZoom(kRealSize); });
    connect(fit, &QPushButton::clicked, this, [this] { fitToWindow(); });
    connect(hold, &QPushButton::clicked, this, [this] { holdPicture(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportView(); });
    connect(comparisonBox_, &QComboBox::currentIndexChanged, this,
            [this](int index) { setComparison(static_cast<Comparison>(index)); });
    resize(kWindowWidth, kWindowHeight);
    ComposeView();
    UpdateView();
    UpdateFigures();
}

void ImageWindow::showPicture(const QImage &picture) {
    picture_ = picture;
    ComposeView();
    UpdateView();
    UpdateFigures();
}

void ImageWindow::holdPicture() {
    setHeldPicture(picture_);
}

void ImageWindow::setHeldPicture(const QImage &held) {
    held_ = held;
    ComposeView();
    UpdateView();
    UpdateFigures();
}

void ImageWindow::setComparison(Comparison comparison) {
    comparison_ = comparison;
    if (comparisonBox_->currentIndex() != static_cast<int>(comparison))
        comparisonBox_->setCurrentIndex(static_cast<int>(comparison));
    ComposeView();
    UpdateView();
    UpdateFigures();
}

void ImageWindow::ComposeView() {
    shown_ = picture_;
    composite_ = false;
    if (picture_.isNull() || held_.isNull())
        return;
    QImage both;
    if (comparison_ == Comparison::SideBySide)
        both = SideBySidePicture(picture_, held_, kComparisonGap);
    else if (comparison_ == Comparison::Difference)
        both = DifferencePicture(picture_, held_);
    if (!both.isNull()) {
        shown_ = both;
        composite_ = true;
    }
}

QPoint ImageWindow::ViewportMiddle() const {
    return scroll_->viewport()->rect().center();
}

void ImageWindow::setZoom(int percent) {
    zoomAt(percent, ViewportMiddle());
}

void ImageWindow::zoomAt(int percent, QPoint viewportPoint) {
    const QPointF fixed = viewPointAt(viewportPoint);
    zoom_ = std::clamp(percent, kMinZoom, kMaxZoom);
    UpdateView();
    // Scroll so that the same view point lies under viewportPoint again; a view smaller than
    // the viewport stays centred (its scroll bars have no range).
    const double scale = zoom_ / double(kPercent);
    scroll_->horizontalScrollBar()->setValue(qRound(fixed.x() * scale - viewportPoint.x()));
    scroll_->verticalScrollBar()->setValue(qRound(fixed.y() * scale - viewportPoint.y()));
}

void ImageWindow::fitToWindow() {
    if (shown_.isNull())
        return;
    const QSize room = scroll_->maximumViewportSize();
    const double fit =
        std::min(room.width() / double(shown_.width()), room.height() / double(shown_.height()));
    setZoom(static_cast<int>(std::floor(fit * kPercent)));
}

QPointF ImageWindow::viewPointAt(QPoint viewportPoint) const {
    return QPointF(viewportPoint - view_->pos()) / (zoom_ / double(kPercent));
}

QString ImageWindow::pixelTextAt(QPoint viewportPoint) const {
    const QPointF at = viewPointAt(viewportPoint);
    int x = static_cast<int>(std::floor(at.x())), y = static_cast<int>(std::floor(at.y()));
    if (shown_.isNull() || !shown_.rect().contains(x, y))
        return {};
    QString which;
    const QImage *source = &shown_;
    if (composite_) {
        if (comparison_ == Comparison::Difference) {
            which = Text("差异  ", "difference  ");
        } else if (x < picture_.width()) {
            which = Text("当前  ", "this  ");
            source = &picture_;
        } else if (x >= picture_.width() + kComparisonGap) {
            which = Text("保留  ", "held  ");
            x -= picture_.width() + kComparisonGap;
            source = &held_;
        } else {
            return {};
        }
    }
    if (!source->rect().contains(x, y))
        return {};
    return which + Text("x %1  y %2  灰度 %3", "x %1  y %2  grey %3")
                       .arg(x)
                       .arg(y)
                       .arg(qGray(source->pixel(x, y)));
}

bool ImageWindow::exportView() {
    if (shown_.isNull())
        return false;
    const QString path = questions_.saveFile(Text("导出视图", "Export the view"),
                                             "PNG (*.png);;BMP (*.bmp)", "view.png");
    if (path.isEmpty())
        return false;
    const QSize size = shown_.size() * zoom_ / kPercent;
    QString error;
    if (!ExportPicture(shown_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation), path,
                       &error)) {
        questions_.message(Text("无法导出视图：", "The view cannot be exported: ") + error,
                           "PrintBench", MessageIcon::Warning);
        return false;
    }
    return true;
}

bool ImageWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        // Ctrl + wheel zooms around the pointer; the plain wheel scrolls.
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!wheel->modifiers().testFlag(Qt::ControlModifier) || wheel->angleDelta().y() == 0)
            return false;
        zoomAt(wheel->angleDelta().y() > 0 ? zoom_ * 2 : zoom_ / 2, wheel->position().toPoint());
        return true;
    }
    if (watched == view_ && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        pixelText_->setText(pixelTextAt(view_->mapTo(scroll_->viewport(), at)));
    }
    if (watched == view_ && event->type() == QEvent::Leave)
        pixelText_->clear();
    return QWidget::eventFilter(watched, event);
}

void ImageWindow::UpdateView() {
    zoomText_->setText(QString("%1%").arg(zoom_));
    if (shown_.isNull()) {
        view_->setPixmap({});
        view_->resize(view_->sizeHint());
        return;
    }
    const QSize size = shown_.size() * zoom_ / kPercent;
    // Pixels stay sharp: an enlarged fingerprint shows its single pixels.
    view_->setPixmap(
        QPixmap::fromImage(shown_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    view_->resize(size);
}

void ImageWindow::UpdateFigures() {
    figures_ = MeasurePicture(picture_);
    std::vector<int> levels(figures_.levels.begin(), figures_.levels.end());
    histogram_->setCounts(picture_.isNull() ? std::vector<int>{} : levels, 0, kGreyLevels - 1);
    if (picture_.isNull()) {
        figuresText_->clear();
        return;
    }
    QString text = FiguresText(figures_.quality);
    if (!held_.isNull())
        text += Text("\n保留：", "\nheld: ") + FiguresText(MeasurePicture(held_).quality);
    if (comparison_ == Comparison::Difference && !held_.isNull() && !composite_)
        text += Text("\n尺寸不同，无法比较差异", "\nthe sizes differ: no difference");
    figuresText_->setText(text);
}

} // namespace pb
