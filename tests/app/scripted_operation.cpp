// PrintBench as its own process for the signal walk (tests/fault_walk/app_walks.py): the main
// dialog, offscreen, opens the module as Open Device does, runs one operation with its questions
// answered from the command line, prints the info area's last text and exits 0 when the
// operation ended. The program folder (settings, log) is PROGRAM; the template list file is
// kept in the current folder, as the program keeps it.
//
//   scripted_operation PROGRAM upload FILE       Upload Template Library into FILE
//   scripted_operation PROGRAM enroll PAGE       Enroll at PAGE
//   scripted_operation PROGRAM con-enroll PAGE   Con Enroll from PAGE; a listed page's overwrite
//                                                question is answered No and the page question
//                                                after it Cancel, which ends the run
//   scripted_operation PROGRAM samples FOLDER    the sample collection: two samples of finger 1
//                                                from number 000010 into FOLDER; the
//                                                change-finger question answered No ends it
//
// Con Enroll prints every text of the info area as it is shown, one a line (so that a program
// killed between two enrollments has said which it stored); the sample collection prints the
// number it shows next and each question it asked.
//
// The module: VANTOR_VIRTUAL_USB, or COM1 (VANTOR_COM1) when that is set.
#include "app_fixture.h"

#include "shell/control_ids.h"
#include "shell/program_paths.h"
#include "shell/program_state.h"
#include "tools/sample_capture_dialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kPollMs = 10;
// Past the library's longest answer time (a capture's, 160 s): the walker's own limit ends a
// run that hangs.
constexpr int kOperationLimitMs = 200000;
// The sample collection's first number and samples per finger.
constexpr char kFirstSample[] = "000010";
constexpr int kSamplesPerFinger = 2;

const QStringList kOperations = {"upload", "enroll", "con-enroll", "samples"};

void PrintLine(const QString &text) {
    QString line = text;
    line.replace("\r\n", " ");
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Prints every text set on a control (its "rawText" property) as it is set.
class TextPrinter : public QObject {
  public:
    explicit TextPrinter(QWidget *control) { control->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "rawText")
            PrintLine(watched->property("rawText").toString());
        return false;
    }
};

bool WaitIdle(pbtest::DialogUnderTest &ui) {
    for (int waited = 0; ui->session().Operations().busy() && waited < kOperationLimitMs;
         waited += kPollMs)
        QTest::qWait(kPollMs);
    return !ui->session().Operations().busy();
}

// Drives the modal sample collection dialog the button opened; returns the number it shows at
// the end, or why it could not.
QString CollectSamples(const QString &folder) {
    pb::SampleCaptureDialog *dialog = pbtest::ActiveSampleDialog();
    if (dialog == nullptr)
        return "no sample collection dialog";
    pbtest::StartCollecting(*dialog, kSamplesPerFinger, folder, kFirstSample);
    for (int waited = 0; dialog->busy() && waited < kOperationLimitMs; waited += kPollMs)
        QTest::qWait(kPollMs);
    return pbtest::FinishCollecting(*dialog);
}

int Run(const QStringList &arguments) {
    if (arguments.size() != 4 || !kOperations.contains(arguments[2])) {
        std::fprintf(stderr, "usage: scripted_operation PROGRAM upload FILE|enroll PAGE|"
                             "con-enroll PAGE|samples FOLDER\n");
        return 2;
    }
    pb::SetProgramFolderForTesting(arguments[1]);
    pbtest::DialogUnderTest ui;
    if (qEnvironmentVariableIsSet("VANTOR_COM1"))
        ui.questions->comAnswers = {0};
    ui->controlAs<QPushButton>(pb::ctl::kOpenDevice)->click();
    if (ui->box(pb::ctl::kOpenedDevices)->count() != 1) {
        std::printf("the module did not open\n");
        return 3;
    }
    const QString &operation = arguments[2];
    const QString &operand = arguments[3];
    if (operation == "samples") {
        QString shown;
        QTimer::singleShot(0, [&] { shown = CollectSamples(operand); });
        ui->controlAs<QPushButton>(pb::ctl::kCaptureImageDb)->click();
        PrintLine(shown);
        for (const QString &question : ui.questions->questions)
            PrintLine(question);
        return 0;
    }
    int button = pb::ctl::kEnroll;
    if (operation == "upload") {
        ui.questions->paths = {operand};
        button = pb::ctl::kUpFingerDb;
    } else {
        // The only page answer: a second page question is answered Cancel.
        ui.questions->pageAnswers = {operand.toInt()};
        if (operation == "con-enroll")
            button = pb::ctl::kConEnroll;
    }
    std::unique_ptr<TextPrinter> printer;
    if (operation == "con-enroll")
        printer = std::make_unique<TextPrinter>(ui->control(pb::ctl::kInfo));
    ui->controlAs<QPushButton>(button)->click();
    const bool ended = WaitIdle(ui);
    if (!printer)
        PrintLine(ui->ControlText(pb::ctl::kInfo));
    return ended ? 0 : 4;
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("PrintBench");
    return Run(application.arguments());
}
