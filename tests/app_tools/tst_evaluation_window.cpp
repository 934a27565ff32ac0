// The "Evaluate sample folder" window on the offscreen platform: a run on the selected virtual
// module (its own process, over its USB socket) that fills the figures and the plots, Cancel, and
// the refusal without a device. The module's stored templates stay as they were.
#include "tools_fixture.h"

#include "sample_folder_maker.h"
#include "tools/evaluation_window.h"

#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace pbtest;
using namespace toolstest;

namespace {

// The window is looked up by object name among the dialog's children, so the result is nullptr
// when opening it created none. The dialog keeps the window; callers must not delete it.
pb::EvaluationWindow *OpenWindow(CPrintBenchDlg &dialog) {
    pb::OpenEvaluationWindow(dialog);
    return dialog.findChild<pb::EvaluationWindow *>("EvaluationWindow");
}

// The module's "templates=" count from its control socket.
QString StoredTemplates(VirtualModule &module) {
    for (const QString &word : module.control("status").split(' '))
        if (word.startsWith("templates="))
            return word;
    // Without such a word the result is an empty string, which equals neither "templates=0" nor
    // "templates=1", so a failed status call cannot pass as a count.
    return {};
}

} // namespace

class EvaluationWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void runFillsTheFiguresAndPlots();
    void cancelEndsTheRun();
    void startNeedsADevice();
};

void EvaluationWindowTest::runFillsTheFiguresAndPlots() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module, ui, false, &error), qPrintable(error));
    module.control("auto on");
    // One template is stored first so that the run has something it could damage. The count is
    // read before the run and compared with the count after it.
    QVERIFY(StoreFingerTemplates(*ui.dialog, {3}));
    module.control("auto off");
    const QString stored = StoredTemplates(module);
    QCOMPARE(stored, QString("templates=1"));

    const QString folder = sandbox.path("samples");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(samples::MakeSampleFolder(folder.toStdString(), 3, 3));

    pb::EvaluationWindow *window = OpenWindow(*ui.dialog);
    QVERIFY(window != nullptr && window->isVisible());
    // The next click opens a folder chooser, and this is the answer it gets, so it must be set
    // before the click.
    ui.questions->paths = {folder};
    window->findChild<QPushButton *>()->click(); // the first button is "..."
    QCOMPARE(window->folderBox()->text(), folder);
    // The spy is connected before Start is pressed, so that the end of the run cannot be missed
    // however early it comes.
    QSignalSpy ended(window, &pb::EvaluationWindow::runEnded);
    window->startButton()->click();
    QVERIFY(window->running());
    QVERIFY(!window->startButton()->isEnabled() && window->cancelButton()->isEnabled());
    QVERIFY(ended.wait(90000));

    // 3 fingers x 3 samples: 3 x 3 genuine and 3 impostor comparisons, all shown.
    QCOMPARE(window->shownCounts(), (std::pair<size_t, size_t>(9, 3)));
    // Bar and maximum are compared with each other, so the test does not depend on how many steps
    // a run is divided into.
    QCOMPARE(window->progressBar()->value(), window->progressBar()->maximum());
    QVERIFY2(window->figuresText()->text().contains("EER"),
             qPrintable(window->figuresText()->text()));
    for (int i = 0; i < 3; ++i)
        QVERIFY(!window->plot(i)->chart()->series().isEmpty());
    QVERIFY2(ui->ControlText(1010).startsWith("Evaluation finished"),
             qPrintable(ui->ControlText(1010)));
    QVERIFY(window->startButton()->isEnabled() && !window->cancelButton()->isEnabled());
    QCOMPARE(StoredTemplates(module), stored);
}

void EvaluationWindowTest::cancelEndsTheRun() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module, ui, false, &error), qPrintable(error));
    const QString folder = sandbox.path("samples");
    QVERIFY(QDir().mkpath(folder));
    // 20 fingers with 4 samples each make a run long enough to be cancelled while it is still
    // going.
    QVERIFY(samples::MakeSampleFolder(folder.toStdString(), 20, 4));

    pb::EvaluationWindow *window = OpenWindow(*ui.dialog);
    window->folderBox()->setText(folder);
    QSignalSpy ended(window, &pb::EvaluationWindow::runEnded);
    window->startButton()->click();
    // Cancel is pressed only after the first step of progress, so the test ends a run that is
    // really at work and not one that is still starting.
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar()->value() >= 1, 30000);
    window->cancelButton()->click();
    QVERIFY(ended.wait(30000));
    QVERIFY2(window->figuresText()->text().contains("cancelled"),
             qPrintable(window->figuresText()->text()));
    // A full run would show 310 comparisons: 4 samples form 6 pairs, which gives 20 x 6 = 120
    // genuine ones, and 20 fingers form 20 x 19 / 2 = 190 impostor pairs. Fewer than that proves
    // that the run stopped early.
    QVERIFY(window->shownCounts().first + window->shownCounts().second < 20 * 6 + 190);
    QVERIFY(window->startButton()->isEnabled());
    // No template was stored in this test, so 0 also shows that the cancelled run left none of its
    // own behind.
    QCOMPARE(StoredTemplates(module), QString("templates=0"));
}

// No module is started here, so the test needs no REQUIRE_VMODULE. The folder holds valid samples
// at first, which leaves the absent device as the only reason for the first refusal.
void EvaluationWindowTest::startNeedsADevice() {
    Sandbox sandbox;
    ToolDialog ui;
    const QString folder = sandbox.path("samples");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(samples::MakeSampleFolder(folder.toStdString(), 1, 2));
    pb::EvaluationWindow *window = OpenWindow(*ui.dialog);
    window->folderBox()->setText(folder);
    window->startButton()->click();
    QCOMPARE(ui->ControlText(1010), QString("Please choose a device to operate. "));
    QVERIFY(!window->running());
    // A folder without samples is refused in the window itself.
    window->folderBox()->setText(sandbox.path("nowhere"));
    // There is still no device at this click, yet the folder message is expected, so the folder
    // has to be checked before the device.
    window->startButton()->click();
    QVERIFY2(window->figuresText()->text().contains("is not a folder"),
             qPrintable(window->figuresText()->text()));
}

QTEST_MAIN(EvaluationWindowTest)
#include "tst_evaluation_window.moc"
