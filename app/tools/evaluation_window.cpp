#include "evaluation_window.h"

#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "chart_data.h"
#include "chart_files.h"
#include "evaluation/evaluation_figures.h"
#include "evaluation/report_writer.h"
#include "evaluation_charts.h"

#include <QChartView>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace pb {

namespace ev = benchcore::evaluation;

namespace {

QString Pick(const char *chinese, const char *english) {
    return IsChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

// Takes a fraction, not a percentage: 0.0123 gives "1.230 %".
QString Percent(double fraction) {
    return QString::number(100.0 * fraction, 'f', 3) + " %";
}

constexpr int kRefreshMs = 300;
constexpr int kColumns = 3;
constexpr int kPlotWidth = 380, kPlotHeight = 300;
constexpr int kWindowWidth = 1280, kWindowHeight = 760;
// The legend of a plot in the window: small enough that a legend of five entries fits whole.
constexpr int kLegendPointSize = 7;

} // namespace

QString EvaluationMenuText() {
    return Pick("评估样本文件夹...", "Evaluate sample folder...");
}

EvaluationWindow::EvaluationWindow(OperationContext &context)
    : QDialog(context.display.toolParent(), Qt::Window), operation_(context) {
    setObjectName("EvaluationWindow");
    folder_ = new QLineEdit(this);
    choose_ = new QPushButton("...", this);
    samples_ = new QSpinBox(this);
    samples_->setRange(0, 10);
    start_ = new QPushButton(this);
    cancel_ = new QPushButton(this);
    save_ = new QPushButton(this);
    progress_ = new QProgressBar(this);
    figures_ = new QLabel(this);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    figures_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    folderLabel_ = new QLabel(this);
    samplesLabel_ = new QLabel(this);

    auto *top = new QHBoxLayout;
    top->addWidget(folderLabel_);
    top->addWidget(folder_, 1);
    top->addWidget(choose_);
    top->addWidget(samplesLabel_);
    top->addWidget(samples_);
    top->addWidget(start_);
    top->addWidget(cancel_);
    top->addWidget(save_);
    auto *grid = new QGridLayout;
    grid->addWidget(figures_, 0, 0);
    // The figures and the plots in three columns of two rows.
    for (int i = 0; i < kPlots; ++i) {
        plots_[i] = new QChartView(this);
        plots_[i]->setRenderHint(QPainter::Antialiasing);
        plots_[i]->setMinimumSize(kPlotWidth, kPlotHeight);
        grid->addWidget(plots_[i], (i + 1) / kColumns, (i + 1) % kColumns);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(progress_);
    layout->addLayout(grid, 1);
    resize(kWindowWidth, kWindowHeight);

    SetTexts();
    SetRunning(false);
    ShowFigures(nullptr);
    ShowPlots({}, {});
    connect(choose_, &QPushButton::clicked, this, &EvaluationWindow::OnChooseFolder);
    connect(start_, &QPushButton::clicked, this, &EvaluationWindow::OnStart);
    connect(cancel_, &QPushButton::clicked, this, &EvaluationWindow::OnCancel);
    connect(save_, &QPushButton::clicked, this, &EvaluationWindow::OnSave);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &EvaluationWindow::Refresh);
}

void EvaluationWindow::SetTexts() {
    setWindowTitle(Pick("评估样本文件夹", "Evaluate sample folder"));
    folderLabel_->setText(Pick("样本文件夹:", "Sample folder:"));
    samplesLabel_->setText(Pick("每根手指样本个数:", "Samples per finger:"));
    samples_->setSpecialValueText(Pick("自动", "auto"));
    start_->setText(Pick("开始", "Start"));
    cancel_->setText(Pick("取消", "Cancel"));
    save_->setText(Pick("保存报告...", "Save report..."));
}

void EvaluationWindow::Retranslate() {
    SetTexts();
    ShowFigures(lastResult_ && !running_ ? &*lastResult_ : nullptr);
    ShowPlots(plotsData_.genuine, plotsData_.impostor);
}

void EvaluationWindow::OnSave() {
    const QString chosen = operation_.questions.chooseFolder(Pick("报告文件夹", "Report folder"));
    if (chosen.isEmpty())
        return;
    QString error;
    if (SaveReport(chosen, error))
        operation_.display.ShowMessage(
            Pick("评估报告已保存到 ", "Evaluation report saved to ") + chosen +
                QString::fromUtf8(" √"),
            QStringLiteral("Evaluation report saved to ") + chosen + QString::fromUtf8(" √"), 1);
    else
        operation_.display.ShowMessage(
            Pick("评估报告未保存: ", "Evaluation report not saved: ") + error +
                QString::fromUtf8(" ×"),
            QStringLiteral("Evaluation report not saved: ") + error + QString::fromUtf8(" ×"), 0);
}

bool EvaluationWindow::SaveReport(const QString &path, QString &error) {
    if (!lastResult_) {
        error = Pick("还没有评估结果", "no evaluation has ended yet");
        return false;
    }
    const ev::EvaluationFigures figures = ev::ComputeFigures(folderInRun_, *lastResult_);
    const auto draw = [&](const std::string &staging, std::vector<ev::PlotFile> &written,
                          std::string &reason) {
        plots::ChartData data = plots::MakeChartData(*lastResult_, figures, ev::kModulePassScore);
        return plots::SaveEvaluationPlots(data, staging, written, reason);
    };
    std::string reason;
    if (!ev::WriteReport(path.toStdString(), folderInRun_, *lastResult_, figures, context_, draw,
                         reason)) {
        error = QString::fromStdString(reason);
        return false;
    }
    return true;
}

void EvaluationWindow::SetRunning(bool running) {
    running_ = running;
    start_->setEnabled(!running);
    choose_->setEnabled(!running);
    folder_->setEnabled(!running);
    samples_->setEnabled(!running);
    cancel_->setEnabled(running);
    save_->setEnabled(!running && lastResult_.has_value());
}

void EvaluationWindow::OnChooseFolder() {
    const QString chosen = operation_.questions.chooseFolder(Pick("样本文件夹", "Sample folder"));
    if (!chosen.isEmpty())
        folder_->setText(chosen);
}

void EvaluationWindow::OnStart() {
    if (operation_.session.Operations().busy()) {
        figures_->setText(Pick("另一个操作正在进行.", "Another operation is running."));
        return;
    }
    ev::SampleFolder folder;
    std::string error;
    if (!ev::ScanSampleFolder(folder_->text().toStdString(), samples_->value(), folder, error)) {
        figures_->setText(QString::fromStdString(error));
        return;
    }
    auto feed = std::make_shared<EvaluationFeed>();
    if (!StartEvaluation(operation_, folder, feed))
        return; // no device: the main dialog shows why
    feed_ = std::move(feed);
    folderInRun_ = std::move(folder);
    lastResult_.reset();
    context_ = {};
    context_.started = ev::UtcNow();
    context_.programVersion = QStringLiteral("PrintBench %1").arg(PS_VERSION).toStdString();
    context_.libraryVersion = std::string("libVantorAPIEx ") + PS_VERSION;
    if (const DeviceEntry *device = operation_.session.currentDevice())
        context_.module.push_back({"device", device->name.toStdString()});
    context_.options = {{"folder", folderInRun_.folder},
                        {"samples", std::to_string(folderInRun_.samplesPerFinger)}};
    progress_->setRange(0, static_cast<int>(folderInRun_.samples.size()));
    progress_->setValue(0);
    progress_->setFormat(Pick("图像 %v/%m", "images %v/%m"));
    ShowFigures(nullptr);
    ShowPlots({}, {});
    SetRunning(true);
    refresh_.start();
}

void EvaluationWindow::OnCancel() {
    operation_.session.Operations().RequestStop();
}

void EvaluationWindow::closeEvent(QCloseEvent *event) {
    // Closing the window ends its run; the window itself stays for the next opening.
    if (running_)
        operation_.session.Operations().RequestStop();
    QDialog::closeEvent(event);
}

void EvaluationWindow::Refresh() {
    if (!feed_)
        return;
    std::vector<int> genuine, impostor;
    ev::Progress progress;
    std::optional<ev::EvaluationResult> result;
    {
        std::lock_guard lock(feed_->mutex);
        if (!feed_->changed && operation_.session.Operations().busy())
            return;
        feed_->changed = false;
        genuine = feed_->genuine;
        impostor = feed_->impostor;
        progress = feed_->progress;
        result = feed_->result;
    }
    // A run makes at most kMaxComparisons comparisons: the counts fit the bar's int.
    progress_->setRange(0, std::max(static_cast<int>(progress.total), 1));
    progress_->setValue(static_cast<int>(progress.done));
    progress_->setFormat(progress.phase == ev::Phase::Images
                             ? Pick("图像 %v/%m", "images %v/%m")
                             : Pick("比对 %v/%m, 约剩 ", "comparisons %v/%m, about ") +
                                   QString::number(progress.secondsLeft, 'f', 0) +
                                   Pick(" 秒", " s left"));
    ShowPlots(std::move(genuine), std::move(impostor));
    // The run is over once the frame's worker has left (also when its link never opened).
    if (result || !operation_.session.Operations().busy()) {
        refresh_.stop();
        if (result) {
            lastResult_ = result;
            context_.ended = ev::UtcNow();
            // The frame reports a finished or failed run in the info area; a cancelled one is
            // reported here (the frame keeps quiet after a stop request).
            if (result->end == ev::EvaluationResult::End::Stopped) {
                const OperationResult summary = EvaluationSummary(*result);
                operation_.display.ShowMessage(summary.chinese, summary.english, summary.success);
            }
        }
        SetRunning(false);
        ShowFigures(result ? &*result : nullptr);
        emit runEnded();
    } else {
        ShowFigures(nullptr);
    }
}

void EvaluationWindow::ShowFigures(const ev::EvaluationResult *result) {
    QStringList lines;
    if (!folderInRun_.samples.empty())
        lines << Pick("%1 根手指 x %2 个样本, %3 幅图像, 缺 %4",
                      "%1 fingers x %2 samples, %3 images, %4 missing")
                     .arg(folderInRun_.fingerCount())
                     .arg(folderInRun_.samplesPerFinger)
                     .arg(folderInRun_.samples.size())
                     .arg(folderInRun_.missing.size());
    std::optional<ev::EvaluationFigures> figures;
    if (result)
        figures = ev::ComputeFigures(folderInRun_, *result);
    const ev::ErrorRates rates = figures ? figures->fused.rates : plotsData_.rates;
    lines << Pick("真匹配 %1, 假匹配 %2", "genuine %1, impostor %2")
                 .arg(shownCounts_.first)
                 .arg(shownCounts_.second);
    if (rates.defined) {
        lines << QStringLiteral("EER %1 (%2)").arg(Percent(rates.eer)).arg(rates.eerThreshold);
        if (figures && figures->star.rates.defined)
            lines << QStringLiteral("EER* %1 (%2)")
                         .arg(Percent(figures->star.rates.eer))
                         .arg(figures->star.rates.eerThreshold);
        lines << QStringLiteral("FMR100 %1").arg(Percent(rates.fmr100));
        lines << QStringLiteral("FMR1000 %1").arg(Percent(rates.fmr1000));
        lines << QStringLiteral("ZeroFMR %1").arg(Percent(rates.zeroFmr));
        lines << QStringLiteral("ZeroFNMR %1").arg(Percent(rates.zeroFnmr));
    }
    if (result) {
        lines << Pick("采集失败 %1, 注册失败 %2", "failed to acquire %1, failed to enrol %2")
                     .arg(result->FailedToAcquire())
                     .arg(result->FailedToEnrol());
        lines << Pick("平均提取 %1 毫秒, 平均比对 %2 毫秒",
                      "mean extraction %1 ms, mean comparison %2 ms")
                     .arg(result->MeanExtractionMs(), 0, 'f', 2)
                     .arg(result->MeanComparisonMs(), 0, 'f', 2);
        if (result->end == ev::EvaluationResult::End::Stopped)
            lines << Pick("已取消", "cancelled");
        else if (result->end == ev::EvaluationResult::End::Failed)
            lines << Pick("失败: ", "failed: ") + QString::fromStdString(result->failure);
    }
    figures_->setText(lines.join('\n'));
}

void EvaluationWindow::ShowPlots(std::vector<int> genuine, std::vector<int> impostor) {
    shownCounts_ = {genuine.size(), impostor.size()};
    plotsData_ =
        plots::MakeChartData(std::move(genuine), std::move(impostor), ev::kModulePassScore);
    plotsData_.chinese = IsChinese();
    // setChart hands the new chart to the view; the old one is deleted.
    QChart *charts[kPlots] = {
        plots::MakeDetChart(plotsData_), plots::MakeHistogramChart(plotsData_),
        plots::MakeThresholdChart(plotsData_), plots::MakeRocChart(plotsData_)};
    for (int i = 0; i < kPlots; ++i) {
        QFont legend = charts[i]->legend()->font();
        legend.setPointSize(kLegendPointSize);
        charts[i]->legend()->setFont(legend);
        QChart *old = plots_[i]->chart();
        plots_[i]->setChart(charts[i]);
        delete old;
    }
}

void OpenEvaluationWindow(OperationContext &context) {
    auto *window = context.display.toolParent()->findChild<EvaluationWindow *>("EvaluationWindow");
    if (window == nullptr)
        window = new EvaluationWindow(context);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace pb
