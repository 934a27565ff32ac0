// A small bar chart of counts, drawn to fit its size: the round-trip histogram of the console.
#pragma once

#include <QWidget>
#include <vector>

namespace pb::console {

class HistogramView : public QWidget {
    Q_OBJECT
  public:
    explicit HistogramView(QWidget *parent = nullptr);
    // counts of equal ranges from low to high (milliseconds), for the scale under the bars.
    void setCounts(std::vector<int> counts, double low, double high);
    const std::vector<int> &counts() const { return counts_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    std::vector<int> counts_;
    double low_ = 0, high_ = 0;
};

} // namespace pb::console
