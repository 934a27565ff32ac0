// The peer of PrintBench's first window: a Qt Widgets program that shows one dialog with a few
// controls and waits, as small as such a program gets.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel("One dialog"));
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QPushButton("OK"));
    dialog.show();
    return application.exec();
}
