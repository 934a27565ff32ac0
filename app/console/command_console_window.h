// The command console: any instruction with typed parameters, or a raw frame, sent to the
// selected module once or N times at an interval, with pass/fail/timeout counters and the
// round-trip distribution (a soak test from the bench). Instructions that change the module
// are sent only after the operator confirms them.
#pragma once

#include "console_runner.h"
#include "round_trip_stats.h"

#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;

namespace pb {

class HistogramView;
class Questions;

namespace console {

struct Instruction;

class CommandConsoleWindow : public QWidget {
    Q_OBJECT
  public:
    // codeText: the text of a result code.
    CommandConsoleWindow(ConsoleModule &module, Questions &questions,
                         std::function<QString(int)> codeText, QWidget *parent = nullptr);
    ~CommandConsoleWindow() override;

    // Starts a run of what the window shows (as the Send button does); false when nothing was
    // started (no module, a value that does not fit, a change not confirmed, a run under way).
    bool send();
    void stop();
    bool running() const { return runner_.running(); }
    const RoundTripStats &stats() const { return stats_; }
    // The frame of the typed instruction for the selected module, as it will go out.
    QByteArray previewFrame() const;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    const Instruction &CurrentInstruction() const;
    void ShowParameters();
    void UpdatePreview();
    void UpdateRawState();
    void FillInRawFrame();
    void OnAnswer(const ConsoleAnswer &answer);
    void OnFinished(RunEnd end);
    void ShowFigures();
    void SetRunning(bool running);
    void SetStatus(const QString &text);
    QString Text(const char *chinese, const char *english) const;

    ConsoleModule &module_;
    Questions &questions_;
    std::function<QString(int)> codeText_;
    ConsoleRunner runner_;
    RoundTripStats stats_;
    int passCodeOfRun_ = 0;

    QLabel *moduleText_;
    QTabWidget *mode_;
    QComboBox *instruction_;
    QFormLayout *parameterForm_;
    std::vector<QLineEdit *> parameters_;
    QLabel *preview_;
    QLineEdit *rawFrame_;
    QLabel *rawState_;
    QSpinBox *timeLimit_;
    QSpinBox *repeat_;
    QSpinBox *interval_;
    QSpinBox *passCode_;
    QPushButton *send_;
    QPushButton *stop_;
    QLabel *counters_;
    QLabel *roundTrips_;
    HistogramView *histogram_;
    QPlainTextEdit *log_;
    QLabel *status_;
    QTimer *figuresTimer_;
};

} // namespace console
} // namespace pb
