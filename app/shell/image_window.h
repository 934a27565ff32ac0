// The last image whole, at real size and zoomable, in a window of its own that follows every new
// image the main dialog shows. For the bench: zoom around the pointer and fit to the window, the
// grey value under the pointer, the grey-level histogram with the station test's figures, a held
// capture beside the new one or their difference, and the view exported as a PNG or BMP file.
#pragma once

#include "image_figures.h"

#include <QImage>
#include <QPointF>
#include <QWidget>

class QComboBox;
class QLabel;
class QScrollArea;

namespace pb {

class HistogramView;
class Questions;

class ImageWindow : public QWidget {
    Q_OBJECT
  public:
    // How the window shows the picture and the held one.
    enum class Comparison { None, SideBySide, Difference };

    explicit ImageWindow(Questions &questions, QWidget *parent = nullptr);
    void showPicture(const QImage &picture);
    QImage picture() const { return picture_; }
    // Zoom in percent: 25 to 800; 100 is real size. setZoom keeps the middle of the view.
    int zoom() const { return zoom_; }
    void setZoom(int percent);
    // Zooms keeping the picture point under viewportPoint (a point of the scroll area's
    // viewport) where it is.
    void zoomAt(int percent, QPoint viewportPoint);
    // The largest zoom that shows the whole of the view in the window.
    void fitToWindow();
    // The point of the shown view (pixels at 100 %) under a point of the viewport.
    QPointF viewPointAt(QPoint viewportPoint) const;

    // The picture shown now kept as the held one (B), for side by side or difference.
    void holdPicture();
    QImage heldPicture() const { return held_; }
    void setHeldPicture(const QImage &held);
    Comparison comparison() const { return comparison_; }
    void setComparison(Comparison comparison);
    // What the view shows at 100 %: the picture, both side by side, or their difference.
    QImage shownView() const { return shown_; }
    // The figures of the picture (and of the held one).
    const ImageFigures &figures() const { return figures_; }
    // The text of the grey value under a viewport point ("x 10  y 20  grey 183").
    QString pixelTextAt(QPoint viewportPoint) const;
    // Asks for a file and writes the view at its zoom, whole; false when nothing was written.
    bool exportView();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ComposeView();
    void UpdateView();
    void UpdateFigures();
    QPoint ViewportMiddle() const;

    Questions &questions_;
    QImage picture_;
    QImage held_;
    QImage shown_;
    Comparison comparison_ = Comparison::None;
    bool composite_ = false; // shown_ holds both pictures (or their difference)
    ImageFigures figures_;
    int zoom_ = 100;
    QScrollArea *scroll_;
    QLabel *view_;
    QLabel *zoomText_;
    QLabel *pixelText_;
    QLabel *figuresText_;
    QComboBox *comparisonBox_;
    HistogramView *histogram_;
};

} // namespace pb
