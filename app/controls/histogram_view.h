// A small bar chart of counts, drawn to fit its size: the round-trip histogram of the console,
// the grey levels of the image window.
#pragma once

#include <QWidget>
#include <vector>

namespace pb {

class HistogramView : public QWidget {
    Q_OBJECT
  public:
    explicit HistogramView(QWidget *parent = nullptr);
    // counts of equal ranges from low to high, for the scale under the bars (in unit).
    void setCounts(std::vector<int> counts, double low, double high);
    // The scale's unit and decimals (" ms", 1 for round trips; none, 0 for grey levels).
    void setScale(const QString &unit, int decimals) {
        unit_ = unit;
        decimals_ = decimals;
    }
    const std::vector<int> &counts() const { return counts_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    QString Scale(double value) const;

    std::vector<int> counts_;
    double low_ = 0, high_ = 0;
    QString unit_;
    int decimals_ = 0;
};

} // namespace pb
