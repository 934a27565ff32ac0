// The frame monitor, an analyser of the library's frame trace: one row per command, answer,
// data transfer, bulk transfer, UDisk transfer command, noise, timeout or invalid frame, with
// the time since the line before and the round trip of a command (the rate of a serial data
// transfer); rows that went wrong coloured. A details pane shows every field of the selected
// row's frames (start code, address, identifier, length, payload, checksum good or bad) and a
// bytes pane its bytes in hexadecimal and ASCII. It filters by module, link, direction,
// instruction, confirmation code and time, finds text, pauses, copies, saves the shown rows as a
// trace file (pcapng, docs/frame-trace.md) or as text, and opens a saved trace in a window of
// its own. A language switch keeps all of that (retranslate()).
#pragma once

#include "trace/frame_trace.h"
#include "trace/monitor_entries.h"
#include "trace_reader.h"

#include <QMap>
#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class QTreeWidget;

namespace pb {

class Questions;

class FrameMonitorWindow : public QWidget {
    Q_OBJECT
  public:
    // codeText: the text of a confirmation code. The window reads the trace from offset on; an
    // empty tracePath makes a window that shows only the lines given to showLines().
    FrameMonitorWindow(Questions &questions, std::function<QString(int)> codeText,
                       const QString &tracePath, qint64 offset, QWidget *parent = nullptr);
    // Reads what the trace has gained (the timer calls this too).
    void refresh();
    // Adds lines as if they had been read from the trace.
    void showLines(const std::vector<trace::TracedFrame> &lines);
    // The shown rows as text, one line each, columns separated by tabs: time, link, direction,
    // address, frame, details, time since the line before, round trip or rate.
    QString shownText(bool selectedOnly = false) const;
    // The details and bytes panes of the selected row: "field<TAB>value" lines (a field of a
    // packet indented by two blanks), and the dump.
    QString detailsText() const;
    QString bytesText() const;
    // Selects a shown row (the panes follow it).
    void selectRow(int row);
    // Finds the next shown row after the selected one that contains text; false when none.
    bool findNext(const QString &text);
    // Saves the shown rows' lines as a trace file; false (with the reason shown) when it fails.
    bool saveTrace(const QString &path);
    // Opens a saved trace in a window of its own; nullptr (with the reason shown) when it fails.
    FrameMonitorWindow *openTrace(const QString &path);
    // The texts in the interface's language; rows, filters, pause and selection stay.
    void retranslate();
    bool paused() const;
    // The background a row of the entry gets: none for a plain row.
    static QColor RowColour(const trace::MonitorEntry &entry);

  private:
    void BuildLayout();
    void Rebuild();
    void ApplyChanges();
    bool Shown(const trace::MonitorEntry &entry) const;
    void ShowEntry(int row, const trace::MonitorEntry &entry);
    void ShowSelected();
    void UpdateFilterChoices();
    void UpdateCount();
    void Copy();
    void Save();
    void Load();
    QString CodeText(int code);
    const trace::MonitorEntry *SelectedEntry() const;

    Questions &questions_;
    std::function<QString(int)> codeText_;
    QMap<int, QString> codeTexts_;
    TraceReader reader_;
    trace::EntryBuilder builder_;
    long long droppedEntries_ = 0;
    size_t choicesSeen_ = 0; // entries whose module and code the filters offer
    QTableWidget *table_ = nullptr;
    QTreeWidget *details_ = nullptr;
    QPlainTextEdit *bytes_ = nullptr;
    QComboBox *modules_ = nullptr;
    QComboBox *links_ = nullptr;
    QComboBox *directions_ = nullptr;
    QComboBox *instructions_ = nullptr;
    QComboBox *codes_ = nullptr;
    QCheckBox *transfers_ = nullptr;
    QLineEdit *from_ = nullptr;
    QLineEdit *to_ = nullptr;
    QLineEdit *find_ = nullptr;
    QPushButton *findButton_ = nullptr;
    QPushButton *pause_ = nullptr;
    QPushButton *copy_ = nullptr;
    QPushButton *save_ = nullptr;
    QPushButton *load_ = nullptr;
    QLabel *count_ = nullptr;
    QList<QLabel *> labels_;
    QTimer *timer_ = nullptr;
    QString loadedFrom_; // the file a window opened by openTrace() shows
    // Rows of the table and the entries they show; the row of each entry, or -1.
    std::vector<size_t> shownEntries_;
    std::vector<int> rowOfEntry_;
};

// The module an entry belongs to as the filter names it: link and address.
QString ModuleKey(const trace::MonitorEntry &entry);
// A time of day typed in a filter ("12:00:01", "12:00:01.250"): microseconds since midnight, or
// -1 for an empty or wrong text.
std::int64_t FilterTime(const QString &text);

} // namespace pb
