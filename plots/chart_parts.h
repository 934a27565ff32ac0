// Small pieces the three evaluation charts share.
#pragma once

#include <QChart>
#include <QColor>
#include <QLineSeries>
#include <QString>
#include <QValueAxis>

namespace plots {

inline const QColor kGenuineColour{0x1f, 0x77, 0xb4};
inline const QColor kImpostorColour{0xd6, 0x27, 0x28};
inline const QColor kMarkColour{0x2c, 0xa0, 0x2c};

// The colour of run i among compared runs.
QColor RunColour(size_t i);

// A new chart with the title, a legend at the bottom and no animation.
QChart *NewChart(const QString &title);

// A line series drawn in colour, dashed when asked.
QLineSeries *NewLine(const QString &name, const QColor &colour, bool dashed = false);

// A linear axis with a title and a range (widened to round tick values when nice), added to the
// chart at alignment.
QValueAxis *AddValueAxis(QChart *chart, Qt::Alignment alignment, const QString &title, double low,
                         double high, bool nice = true);

// A vertical line at x from low to high, named and attached to both axes.
void AddVerticalMark(QChart *chart, QAbstractAxis *x, QAbstractAxis *y, double at, double low,
                     double high, const QString &name, const QColor &colour);

} // namespace plots
