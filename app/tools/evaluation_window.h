// The window of the sample-folder evaluation: the folder, Start and Cancel, a progress bar, the
// figures and the three plots, updated while the scores arrive. It is a window of its own beside
// the main dialog; the run itself is a background operation on the selected device.
#pragma once

#include "../session/operation_context.h"
#include "chart_data.h"
#include "evaluation/report_files.h"
#include "evaluation_operation.h"

#include <QDialog>
#include <QTimer>
#include <memory>
#include <optional>

class QChartView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace pb {

class EvaluationWindow : public QDialog {
    Q_OBJECT
  public:
    explicit EvaluationWindow(OperationContext &context);

    QLineEdit *folderBox() const { return folder_; }
    QSpinBox *samplesBox() const { return samples_; }
    QPushButton *startButton() const { return start_; }
    QPushButton *cancelButton() const { return cancel_; }
    QProgressBar *progressBar() const { return progress_; }
    QLabel *figuresText() const { return figures_; }
    QPushButton *saveButton() const { return save_; }
    // 0 DET, 1 histogram, 2 rates, 3 ROC
    QChartView *plot(int index) const { return plots_[index]; }
    static constexpr int kPlots = 4;
    bool running() const { return running_; }
    // The scores shown at the moment (genuine, impostor).
    std::pair<size_t, size_t> shownCounts() const { return shownCounts_; }

    // Shows every text, the figures and the plots again in the program's language.
    void Retranslate();
    // Writes the last run's report folder to path, as printbench-cli evaluate --out does.
    bool SaveReport(const QString &path, QString &error);

  signals:
    // A run has ended (finished, cancelled, failed or never started on its link).
    void runEnded();

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    void SetTexts();
    void OnChooseFolder();
    void OnStart();
    void OnCancel();
    void OnSave();
    void Refresh();
    void ShowFigures(const benchcore::evaluation::EvaluationResult *result);
    void ShowPlots(std::vector<int> genuine, std::vector<int> impostor);
    void SetRunning(bool running);

    OperationContext operation_;
    QLineEdit *folder_ = nullptr;
    QSpinBox *samples_ = nullptr;
    QPushButton *choose_ = nullptr, *start_ = nullptr, *cancel_ = nullptr, *save_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *figures_ = nullptr, *folderLabel_ = nullptr, *samplesLabel_ = nullptr;
    QChartView *plots_[kPlots] = {};
    QTimer refresh_;
    std::shared_ptr<EvaluationFeed> feed_;
    benchcore::evaluation::SampleFolder folderInRun_;
    std::optional<benchcore::evaluation::EvaluationResult> lastResult_; // of the last run
    benchcore::evaluation::ReportContext context_;                      // of the last run
    bool running_ = false;
    std::pair<size_t, size_t> shownCounts_{0, 0};
    plots::ChartData plotsData_;
};

// Opens the window (one per main context), or brings it to the front.
void OpenEvaluationWindow(OperationContext &context);

// The context-menu text of the entry that opens it.
QString EvaluationMenuText();

} // namespace pb
