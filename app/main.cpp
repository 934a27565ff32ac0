#include "shell/print_bench_app.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("PrintBench");
    CPrintBenchApp program;
    program.InitInstance();
    return 0;
}
