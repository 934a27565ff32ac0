// The last image whole, at real size and zoomable, in a window of its own that follows every new
// image the main dialog shows.
#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

namespace pb {

class ImageWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ImageWindow(QWidget *parent = nullptr);
    void showPicture(const QImage &picture);
    QImage picture() const { return picture_; }
    // Zoom in percent: 25 to 800; 100 is real size.
    int zoom() const { return zoom_; }
    void setZoom(int percent);

  protected:
    void wheelEvent(QWheelEvent *event) override;

  private:
    void UpdateView();

    QImage picture_;
    int zoom_ = 100;
    QScrollArea *scroll_;
    QLabel *view_;
    QLabel *zoomText_;
};

} // namespace pb
