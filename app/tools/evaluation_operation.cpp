#include "evaluation_operation.h"

#include "../operations/capture_steps.h"
#include "../session/bench_display.h"
#include "../session/bench_session.h"
#include "../session/operation_context.h"
#include "../shell/operation_frame.h"
#include "../shell/questions.h"

namespace pb {

namespace ev = benchcore::evaluation;

namespace {

// Passes the run's scores and progress into the feed and polls the frame's stop request.
class FeedObserver : public ev::Observer {
  public:
    // Keeps references, so feed and run must outlive the observer; in StartEvaluation it lives
    // only inside the worker's call.
    FeedObserver(EvaluationFeed &feed, WorkerRun &run) : feed_(feed), run_(run) {}
    void OnProgress(const ev::Progress &progress) override {
        std::lock_guard lock(feed_.mutex);
        feed_.progress = progress;
        feed_.changed = true;
    }
    // Without the lock, push_back could move the scores in memory while the window copies them.
    void OnComparison(const ev::Comparison &c) override {
        std::lock_guard lock(feed_.mutex);
        // Rejected comparisons count as scores of 0, as the EER fuses them.
        (c.kind == ev::PairKind::Genuine ? feed_.genuine : feed_.impostor).push_back(c.score);
        feed_.changed = true;
    }
    bool StopRequested() override { return run_.stopRequested(); }

  private:
    EvaluationFeed &feed_;
    WorkerRun &run_;
};

} // namespace

OperationResult EvaluationSummary(const ev::EvaluationResult &result) {
    switch (result.end) {
    case ev::EvaluationResult::End::Finished: {
        const ev::ErrorRates rates = result.FusedRates();
        const QString eer =
            rates.defined ? QString::number(100 * rates.eer, 'f', 3) + " %" : QStringLiteral("-");
        return {QString::fromUtf8("样本评估完成, EER = %1 √").arg(eer),
                QStringLiteral("Evaluation finished, EER = %1 √").arg(eer), true};
    }
    case ev::EvaluationResult::End::Stopped:
        return {QString::fromUtf8("样本评估已取消 ×"), QStringLiteral("Evaluation cancelled ×"),
                false};
    case ev::EvaluationResult::End::Failed: break;
    }
    const QString text =
        QString::fromStdString(result.failure) + ": " + ResultText(result.failureCode);
    return {QString::fromUtf8("样本评估失败: ") + text + " ×",
            QStringLiteral("Evaluation failed: ") + text + " ×", false};
}

bool StartEvaluation(OperationContext &context, ev::SampleFolder folder,
                     std::shared_ptr<EvaluationFeed> feed) {
    return context.session.Operations().StartWorker(
        [folder = std::move(folder), feed](ModuleLink &link,
                                           WorkerRun &run) -> std::optional<OperationResult> {
            FeedObserver observer(*feed, run);
            ev::EvaluationResult result =
                ev::Evaluate(link.handle(), link.address(), folder, observer);
            OperationResult summary = EvaluationSummary(result);
            {
                std::lock_guard lock(feed->mutex);
                feed->result = std::move(result);
                feed->changed = true;
            }
            return summary;
        });
}

} // namespace pb
