// The window of the sample-folder evaluation: the folder, Start and Cancel, a progress bar, the
// figures and the three plots, updated while the scores arrive. It is a window of its own beside
// the main dialog; the run itself is a background operation on the selected device.
#pragma once

#include "chart_data.h"
#include "evaluation_operation.h"

#include <QDialog>
#include <QTimer>
#include <memory>

class CPrintBenchDlg;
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
    explicit EvaluationWindow(CPrintBenchDlg &dialog);

    QLineEdit *folderBox() const { return folder_; }
    QSpinBox *samplesBox() const { return samples_; }
    QPushButton *startButton() const { return start_; }
    QPushButton *cancelButton() const { return cancel_; }
    QProgressBar *progressBar() const { return progress_; }
    QLabel *figuresText() const { return figures_; }
    QChartView *plot(int index) const { return plots_[index]; } // 0 DET, 1 histogram, 2 rates
    bool running() const { return running_; }
    // The scores shown at the moment (genuine, impostor).
    std::pair<size_t, size_t> shownCounts() const { return shownCounts_; }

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
    void Refresh();
    void ShowFigures(const benchcore::evaluation::EvaluationResult *result);
    void ShowPlots(std::vector<int> genuine, std::vector<int> impostor);
    void SetRunning(bool running);

    CPrintBenchDlg &dialog_;
    QLineEdit *folder_ = nullptr;
    QSpinBox *samples_ = nullptr;
    QPushButton *choose_ = nullptr, *start_ = nullptr, *cancel_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QLabel *figures_ = nullptr, *folderLabel_ = nullptr, *samplesLabel_ = nullptr;
    QChartView *plots_[3] = {};
    QTimer refresh_;
    std::shared_ptr<EvaluationFeed> feed_;
    benchcore::evaluation::SampleFolder folderInRun_;
    bool running_ = false;
    std::pair<size_t, size_t> shownCounts_{0, 0};
    plots::ChartData plotsData_;
};

// Opens the window (one per main dialog), or brings it to the front.
void OpenEvaluationWindow(CPrintBenchDlg &dialog);

// The context-menu text of the entry that opens it.
QString EvaluationMenuText();

} // namespace pb
