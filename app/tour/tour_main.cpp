// PrintBenchTour: runs the main dialog through a scripted tour and saves a screenshot after each
// step: start, Open Device (the module found by the usual detection), Capture, Enroll, Search,
// the other language, a module setting, the special buttons, a serial module, Close Device. Used by
// scripts/run where there is no display, and for the README pictures.
//
//   PrintBenchTour OUTPUT_FOLDER [--com N] [--control SOCKET]
//
// --com N answers the serial-port question with COM N when detection reaches the serial ports;
// --control names the virtual module's control socket, through which the tour puts the enrolled
// finger on the sensor for the search.
// Exit code 0 when every step ran and every screenshot was written.
#include "scripted_tour.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("PrintBench");
    const QStringList arguments = application.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: PrintBenchTour OUTPUT_FOLDER [--com N] [--control SOCKET]\n");
        return 2;
    }
    pb::TourOptions options;
    options.outputFolder = arguments[1];
    const qsizetype com = arguments.indexOf("--com");
    if (com > 0 && com + 1 < arguments.size())
        options.comIndex = arguments[com + 1].toInt() - 1;
    const qsizetype control = arguments.indexOf("--control");
    if (control > 0 && control + 1 < arguments.size())
        options.controlSocket = arguments[control + 1];
    int result = 1;
    QTimer::singleShot(0, [&] {
        result = pb::RunTour(options);
        QApplication::quit();
    });
    application.exec();
    return result;
}
