/*
 * Starts the bench program, or prints a text and ends. The arguments are searched for help and
 * version requests first; only without one are the QApplication and then the program object
 * created, and InitInstance run. The program object is declared after the QApplication and is
 * therefore destroyed before it.
 */
#include "shell/print_bench_app.h"

#include <VantorAPIEx.h>

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kUsage[] =
    "usage: PrintBench [--help] [--version] [Qt options]\n"
    "The fingerprint module test bench: opens USB, UDisk and serial modules through\n"
    "libVantorAPIEx and runs every module function from one dialog.\n"
    "  --help       this text\n"
    "  --version    the version of PrintBench\n"
    "Qt's own options (-platform, -style, ...) are passed on to Qt. See PrintBench(1).\n";

// --help and --version are answered before Qt starts, so that they work without a display.
bool AnswersAlone(int argc, char **argv, int &status) {
    // Starts at 1 to skip the program name. The first match wins: "--version --help" prints only
    // the version. Without a match status is left as it was.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("PrintBench %s\n", PS_VERSION);
            status = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            status = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    int status = 0;
    if (AnswersAlone(argc, argv, status))
        return status;
    QApplication application(argc, argv);
    QApplication::setApplicationName("PrintBench");
    CPrintBenchApp program;
    program.InitInstance();
    return 0;
}
