// The "Evaluate sample folder" window on the offscreen platform: a run on the selected virtual
// module (its own process, over its USB socket) that fills the figures and the plots, Cancel, and
// the refusal without a device. The module's stored templates stay as they were.
#include "tools_fixture.h"

#include "shell/program_state.h"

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

// The window is found by object name among the dialog's descendants, so it must be parented to the
// dialog and carry that name; otherwise the result is null. The pointer must not be used after the
// dialog is gone.
pb::EvaluationWindow *OpenWindow(CPrintBenchDlg &dialog) {
    pb::OpenEvaluationWindow(ContextOf(dialog));
    return dialog.findChild<pb::EvaluationWindow *>("EvaluationWindow");
}

// The module's "templates=" count from its control socket.
QString StoredTemplates(VirtualModule &module) {
    // The word comes back with its prefix, so callers compare against "templates=1" and not a bare
    // number. A reply without such a word gives an empty string, which fails those comparisons.
    for (const QString &word : module.control("status").split(' '))
        if (word.startsWith("templates="))
            return word;
    return {};
}

// A sample folder of fingers x samples presses of the virtual module in the sandbox.
bool MakeSamples(Sandbox &sandbox, int fingers, int samples, QString &folder) {
    // The path is handed out even when making the folder or the samples fails, so callers must
    // check the result before using it.
    folder = sandbox.path("samples");
    return QDir().mkpath(folder) &&
           samples::MakeSampleFolder(folder.toStdString(), fingers, samples);
}

} // namespace

class EvaluationWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void runFillsTheFiguresAndPlots();
    void cancelEndsTheRun();
    void startNeedsADevice();
    void followsTheLanguageAndSavesTheReport();
};

// A whole run from choosing the folder to the figures. The locals are destroyed in reverse order,
// so the dialog goes before the module it has open, and the sandbox goes last.
void EvaluationWindowTest::runFillsTheFiguresAndPlots() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module, ui, false, &error), qPrintable(error));
    module.control("auto on");
    // One template is stored beforehand so that the count starts at 1: with an empty module, a run
    // that deletes templates would leave the count unchanged and go unnoticed.
    QVERIFY(StoreFingerTemplates(*ui.dialog, {3}));
    module.control("auto off");
    const QString stored = StoredTemplates(module);
    QCOMPARE(stored, QString("templates=1"));

    QString folder;
    QVERIFY(MakeSamples(sandbox, 3, 3, folder));

    pb::EvaluationWindow *window = OpenWindow(*ui.dialog);
    QVERIFY(window != nullptr && window->isVisible());
    ui.questions->paths = {folder};
    window->findChild<QPushButton *>()->click(); // the first button is "..."
    QCOMPARE(window->folderBox()->text(), folder);
    // The spy is attached before the click so that it is already listening whenever the run ends.
    QSignalSpy ended(window, &pb::EvaluationWindow::runEnded);
    window->startButton()->click();
    QVERIFY(window->running());
    QVERIFY(!window->startButton()->isEnabled() && window->cancelButton()->isEnabled());
    QVERIFY(ended.wait(90000));

    // 3 fingers x 3 samples: 3 x 3 genuine and 3 impostor comparisons, all shown.
    QCOMPARE(window->shownCounts(), (std::pair<size_t, size_t>(9, 3)));
    // The counts above come from pairs: 3 samples give 3 pairs per finger, 9 over 3 fingers, and 3
    // fingers give 3 finger pairs.
    QCOMPARE(window->progressBar()->value(), window->progressBar()->maximum());
    QVERIFY2(window->figuresText()->text().contains("EER"),
             qPrintable(window->figuresText()->text()));
    for (int i = 0; i < pb::EvaluationWindow::kPlots; ++i)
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
    QString folder;
    // The folder is large so that the run is still going when Cancel is clicked: wait() below
    // counts signals emitted after it starts, so a run that had already ended would make it time
    // out.
    QVERIFY(MakeSamples(sandbox, 20, 4, folder));

    pb::EvaluationWindow *window = OpenWindow(*ui.dialog);
    window->folderBox()->setText(folder);
    QSignalSpy ended(window, &pb::EvaluationWindow::runEnded);
    window->startButton()->click();
    // At least one step must be done first, so that Cancel meets a run in progress and not one
    // that is still starting.
    QTRY_VERIFY_WITH_TIMEOUT(window->progressBar()->value() >= 1, 30000);
    window->cancelButton()->click();
    QVERIFY(ended.wait(30000));
    QVERIFY2(window->figuresText()->text().contains("cancelled"),
             qPrintable(window->figuresText()->text()));
    // The info area says so too.
    QVERIFY2(ui->ControlText(1010).startsWith("Evaluation cancelled"),
             qPrintable(ui->ControlText(1010)));
    // A full run would make 20 x 6 = 120 genuine comparisons (4 samples give 6 pairs) and 190
    // impostor ones (20 x 19 / 2 finger pairs), 310 together. Fewer shows that the run stopped
    // early.
    QVERIFY(window->shownCounts().first + window->shownCounts().second < 20 * 6 + 190);
    QVERIFY(window->startButton()->isEnabled());
    QCOMPARE(StoredTemplates(module), QString("templates=0"));
}

// No module is opened here. The sample folder is a valid one, so the missing device is what stops
// the first start.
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
    // There is still no device at this point, so the folder's refusal has to show without one.
    window->startButton()->click();
    QVERIFY2(window->figuresText()->text().contains("is not a folder"),
             qPrintable(window->figuresText()->text()));
}

void EvaluationWindowTest::followsTheLanguageAndSavesTheReport() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module, ui, false, &error), qPrintable(error));
    QString folder;
    QVERIFY(MakeSamples(sandbox, 3, 3, folder));
    pb::EvaluationWindow *window = OpenWindow(*ui.dialog);
    QVERIFY(!window->saveButton()->isEnabled()); // nothing to save before a run
    window->folderBox()->setText(folder);
    QSignalSpy ended(window, &pb::EvaluationWindow::runEnded);
    window->startButton()->click();
    QVERIFY(ended.wait(90000));
    QVERIFY(window->saveButton()->isEnabled());

    // Both languages, there and back: the window, its figures and its plots follow.
    struct Language {
        // The title and the plot titles are compared whole, while figures is a fragment looked for
        // inside the longer text.
        int id;
        const char *title, *figures, *det, *histogram;
    };
    const Language languages[] = {
        {2052, "评估样本文件夹", "真匹配", "DET 曲线", "分数直方图"},
        {0, "Evaluate sample folder", "genuine", "DET curve", "Score histograms"},
    };
    // LanguageId outlives this test's dialog, so its value is kept and put back after the loop.
    const int previous = LanguageId.load();
    for (const Language &language : languages) {
        LanguageId = language.id;
        // The run is not repeated between the passes: the figures and plots already on show have
        // to change their language by themselves.
        ui.dialog->ApplyLanguage(language.id);
        QCOMPARE(window->windowTitle(), QString::fromUtf8(language.title));
        QVERIFY2(window->figuresText()->text().contains(QString::fromUtf8(language.figures)),
                 qPrintable(window->figuresText()->text()));
        QCOMPARE(window->plot(0)->chart()->title(), QString::fromUtf8(language.det));
        QCOMPARE(window->plot(1)->chart()->title(), QString::fromUtf8(language.histogram));
    }
    LanguageId = previous;

    // "Save report..." writes the folder the command line writes.
    const QString report = sandbox.path("report");
    // The scripted path must be in place before the click, because the click asks for the folder
    // before it returns.
    ui.questions->paths = {report};
    window->saveButton()->click();
    QVERIFY2(ui->ControlText(1010).startsWith("Evaluation report saved"),
             qPrintable(ui->ControlText(1010)));
    for (const char *name : {"scores.csv", "summary.json", "report.html", "det.png", "roc.png"})
        QVERIFY2(QFile::exists(report + "/" + name), name);
    QFile summary(report + "/summary.json");
    QVERIFY(summary.open(QIODevice::ReadOnly));
    // The JSON is searched as plain text, so the space after the colon is part of what is checked.
    // The version is matched up to the program's name, which lets the number change.
    const QByteArray json = summary.readAll();
    QVERIFY(json.contains("\"end\": \"finished\""));
    QVERIFY(json.contains("\"program_version\": \"PrintBench "));
    // A folder that cannot be written is reported, and nothing is left behind.
    ui.questions->paths = {"/proc/version/report"};
    // /proc/version is a file, so no folder can be made beneath it, not even by root, whom
    // permission bits would not stop.
    window->saveButton()->click();
    QVERIFY2(ui->ControlText(1010).startsWith("Evaluation report not saved"),
             qPrintable(ui->ControlText(1010)));
}

// QTEST_MAIN supplies main() with the application object that widgets need. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(EvaluationWindowTest)
#include "tst_evaluation_window.moc"
