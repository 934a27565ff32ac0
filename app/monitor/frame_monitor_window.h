// The frame monitor: every frame the library sends and receives, live, one row per command,
// answer or data transfer. It can pause, show one module only, copy and save what it shows.
#pragma once

#include "frame_trace.h"
#include "trace_reader.h"

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTimer;

namespace pb {

class Questions;

class FrameMonitorWindow : public QWidget {
    Q_OBJECT
  public:
    // codeText: the text of a confirmation code. The window reads the trace from offset on.
    FrameMonitorWindow(Questions &questions, std::function<QString(int)> codeText,
                       const QString &tracePath, qint64 offset, QWidget *parent = nullptr);
    // Reads what the trace has gained (the timer calls this too).
    void refresh();
    // The shown rows as text, one line each, columns separated by tabs.
    QString shownText(bool selectedOnly = false) const;
    bool paused() const;

  private:
    void Rebuild();
    bool Shown(const trace::MonitorEntry &entry) const;
    void ShowEntry(int row, const trace::MonitorEntry &entry);
    void UpdateModules();
    void Copy();
    void Save();
    QString CodeText(int code);

    Questions &questions_;
    std::function<QString(int)> codeText_;
    QMap<int, QString> codeTexts_;
    TraceReader reader_;
    trace::EntryBuilder builder_;
    QTableWidget *table_;
    QComboBox *modules_;
    QPushButton *pause_;
    QLabel *count_;
    QTimer *timer_;
    // Rows of the table and the entries they show.
    std::vector<int> shownEntries_;
};

// The module an entry belongs to as the filter names it: link and address.
QString ModuleKey(const trace::MonitorEntry &entry);

} // namespace pb
