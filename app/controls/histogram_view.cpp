/*
 * Draws one bar per count, scaled so that the highest fills the height, with the low and high ends
 * of the range written below. setCounts stores the data and asks for a repaint; the unit and
 * decimals have to be set before it, since it writes the range into the accessible description at
 * once.
 */
#include "histogram_view.h"

#include <QPainter>
#include <algorithm>

namespace pb {

namespace {
constexpr int kPreferredWidth = 320;
constexpr int kPreferredHeight = 90;
constexpr int kBarGap = 1;
} // namespace

HistogramView::HistogramView(QWidget *parent) : QWidget(parent) {
    setMinimumHeight(kPreferredHeight / 2);
}

QSize HistogramView::sizeHint() const {
    return {kPreferredWidth, kPreferredHeight};
}

void HistogramView::setCounts(std::vector<int> counts, double low, double high) {
    counts_ = std::move(counts);
    low_ = low;
    high_ = high;
    setAccessibleDescription(counts_.empty() ? QString()
                                             : QString("%1 .. %2").arg(Scale(low_), Scale(high_)));
    update();
}

QString HistogramView::Scale(double value) const {
    return QString("%1%2").arg(value, 0, 'f', decimals_).arg(unit_);
}

void HistogramView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const int scaleHeight = fontMetrics().height();
    const QRect bars = rect().adjusted(2, 2, -2, -scaleHeight - 2);
    // With no counts, or with zeros alone, highest is 0 and the bars are skipped, which also
    // avoids a division by zero.
    const int highest = counts_.empty() ? 0 : *std::max_element(counts_.begin(), counts_.end());
    if (highest > 0) {
        const double width = static_cast<double>(bars.width()) / counts_.size();
        for (size_t i = 0; i < counts_.size(); ++i) {
            // Multiplying first keeps the integer result: 3 of 4 in 60 pixels gives 45, where 3 /
            // 4 first would give 0.
            const int h = bars.height() * counts_[i] / highest;
            const QRectF bar(bars.left() + i * width, bars.bottom() - h, width - kBarGap, h);
            painter.fillRect(bar, palette().highlight());
        }
    }
    painter.setPen(palette().text().color());
    const QRect scale(bars.left(), bars.bottom() + 2, bars.width(), scaleHeight);
    if (!counts_.empty()) {
        painter.drawText(scale, Qt::AlignLeft, Scale(low_));
        painter.drawText(scale, Qt::AlignRight, Scale(high_));
    }
}

} // namespace pb
