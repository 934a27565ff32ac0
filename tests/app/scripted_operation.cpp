// PrintBench as its own process for the signal walk (tests/fault_walk/app_walks.py): the main
// dialog, offscreen, opens the module as Open Device does, runs one operation with its questions
// answered from the command line, prints the info area's last text and exits 0 when the
// operation ended. The program folder (settings, log) is PROGRAM; the template list file is
// kept in the current folder, as the program keeps it.
//
//   scripted_operation PROGRAM upload FILE    Upload Template Library into FILE
//   scripted_operation PROGRAM enroll PAGE    Enroll at PAGE
//
// The module: VANTOR_VIRTUAL_USB, or COM1 (VANTOR_COM1) when that is set.
#include "app_fixture.h"

#include "shell/control_ids.h"
#include "shell/program_paths.h"
#include "shell/program_state.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <cstdio>

namespace {

constexpr int kPollMs = 10;
// Past the library's longest answer time (a capture's, 160 s): the walker's own limit ends a
// run that hangs.
constexpr int kOperationLimitMs = 200000;

int Run(const QStringList &arguments) {
    if (arguments.size() != 4 || (arguments[2] != "upload" && arguments[2] != "enroll")) {
        std::fprintf(stderr, "usage: scripted_operation PROGRAM upload FILE|enroll PAGE\n");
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
    const bool upload = arguments[2] == "upload";
    if (upload)
        ui.questions->paths = {arguments[3]};
    else
        ui.questions->pageAnswers = {arguments[3].toInt()};
    ui->controlAs<QPushButton>(upload ? pb::ctl::kUpFingerDb : pb::ctl::kEnroll)->click();
    for (int waited = 0; ui->session().Operations().busy() && waited < kOperationLimitMs;
         waited += kPollMs)
        QTest::qWait(kPollMs);
    const bool ended = !ui->session().Operations().busy();
    std::printf("%s\n", qPrintable(ui->ControlText(pb::ctl::kInfo)));
    std::fflush(stdout);
    return ended ? 0 : 4;
}

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("PrintBench");
    return Run(application.arguments());
}
