// The longest time PrintBench's dialog does not answer during Open Device on a paced 9600-baud
// serial line: a timer on the dialog's thread ticks as often as it can, and the largest gap
// between two ticks is the longest the dialog's thread was held. The same timer over an idle
// stretch of the same length is the peer it is measured beside. The module answers at 9600
// only, so that the detection tries four silent rates first (about five seconds in all); once
// with an empty library and once with templates, whose index table Open Device reads too.
#include "app_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace pbtest;

namespace {

constexpr int kDefaultRuns = 3;
// As often as the event loop lets it.
constexpr int kTickMs = 1;
constexpr double kTargetMs = 100.0;
// One template in each page of a 1000-page module's index table.
const QList<int> kTemplatePages = {0, 300, 600, 900};

// Records the largest gap between ticks of a timer on the calling thread.
class GapMeter {
  public:
    GapMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            largest_ = std::max(largest_, now - last_);
            last_ = now;
        });
    }
    void start() {
        largest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // The largest gap in ms, the end counted as a tick.
    double stop() {
        const qint64 now = clock_.nsecsElapsed();
        largest_ = std::max(largest_, now - last_);
        timer_.stop();
        return largest_ / 1e6;
    }
    double elapsedMs() const { return clock_.nsecsElapsed() / 1e6; }

  private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 largest_ = 0;
};

struct Run {
    double openMs = 0, busiestMs = 0, idleMs = 0;
    bool opened = false;
};

// Templates at pages in each of the four index pages, stored over the module's USB link (fast)
// into the state file that the paced serial module then starts from.
bool StoreTemplates(Sandbox &sandbox, const QString &state) {
    VirtualModule module;
    const QString folder = sandbox.path("setup");
    if (!module.start(folder, {"--usb", folder + "/usb.sock", "--state", state, "--baud", "1"}) ||
        !module.control("auto on").startsWith("ok"))
        return false;
    DialogUnderTest ui;
    OpenFolderModule(ui, folder, false);
    const bool stored = StoreFingerTemplates(*ui.dialog, kTemplatePages);
    qunsetenv("VANTOR_VIRTUAL_USB");
    return stored;
}

Run MeasureOnce(bool withTemplates) {
    Run run;
    Sandbox sandbox;
    VirtualModule module;
    const QString folder = sandbox.path("vm");
    QStringList arguments = {"--serial", folder + "/com", "--baud", "1", "--realtime"};
    if (withTemplates) {
        const QString state = sandbox.path("module.state");
        if (!StoreTemplates(sandbox, state)) {
            std::fprintf(stderr, "could not store the templates\n");
            return run;
        }
        arguments << "--state" << state;
    }
    if (!module.start(folder, arguments)) {
        std::fprintf(stderr, "vmodule: %s\n", qPrintable(module.error()));
        return run;
    }
    qputenv("VANTOR_COM1", (folder + "/com").toUtf8());
    DialogUnderTest ui;
    ui->show();
    Choose(*ui.dialog, 1040, kDeviceCom);
    ui.questions->comAnswers = {0};
    GapMeter meter;
    meter.start();
    QTimer::singleShot(0, ui.dialog.get(), [&] { Click(*ui.dialog, 1); });
    // The click runs from the event loop, as the operator's would.
    while (ui->box(1036)->count() == 0 && ui->ControlText(1010).indexOf("Fail") < 0 &&
           meter.elapsedMs() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    run.openMs = meter.elapsedMs();
    run.busiestMs = meter.stop();
    run.opened = ui->box(1036)->count() == 1 &&
                 Rows(ui).size() == (withTemplates ? kTemplatePages.size() : 0);
    // The peer: the same timer while the dialog has nothing to do, as long.
    meter.start();
    while (meter.elapsedMs() < run.openMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    run.idleMs = meter.stop();
    return run;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRuns;
    if (!VirtualModule::available()) {
        std::fprintf(stderr, "the vmodule target was not built\n");
        return 1;
    }
    std::printf("Open Device on a paced 9600 line (COM1, found after 4 silent rates)\n");
    std::printf("%-22s %10s %24s %16s %7s\n", "module", "open (ms)", "longest no answer (ms)",
                "idle peer (ms)", "ratio");
    std::vector<double> busiest;
    bool allOpened = true;
    for (bool withTemplates : {false, true})
        for (int i = 1; i <= runs; ++i) {
            const Run run = MeasureOnce(withTemplates);
            allOpened = allOpened && run.opened;
            busiest.push_back(run.busiestMs);
            std::printf("%-22s %10.0f %24.1f %16.1f %7.1f%s\n",
                        withTemplates ? "4 templates, run" : "empty library, run", run.openMs,
                        run.busiestMs, run.idleMs,
                        run.idleMs > 0 ? run.busiestMs / run.idleMs : 0.0,
                        run.opened ? "" : "  (not opened)");
        }
    const double worst = *std::max_element(busiest.begin(), busiest.end());
    std::printf("longest time without an answer: %.1f ms (target under %.0f ms): %s\n", worst,
                kTargetMs, worst < kTargetMs ? "met" : "NOT met");
    return allOpened ? 0 : 1;
}
