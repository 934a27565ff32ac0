// The main dialog's buttons 2017, 2027 and 2028 start their tools.
#include "tools_fixture.h"

#include <QPushButton>
#include <QtTest>

using pbtest::Click;
using pbtest::Sandbox;
using toolstest::ToolDialog;

class ToolButtonsTest : public QObject {
    Q_OBJECT
  private slots:
    void moduleToolsAskForADevice();
    void imageChangeAsksForItsSourceFile();
};

void ToolButtonsTest::moduleToolsAskForADevice() {
    for (int id : {2017, 2027}) {
        Sandbox sandbox;
        ToolDialog ui;
        ui->control(id)->setEnabled(true); // no device is open, so the button is off
        ui.questions->paths = {sandbox.path("unused")};
        Click(*ui.dialog, id);
        QCOMPARE(ui->ControlText(1010), QString("Please choose a device to operate. "));
        QCOMPARE(ui.questions->paths.size(), size_t(1)); // it went no further
    }
}

void ToolButtonsTest::imageChangeAsksForItsSourceFile() {
    Sandbox sandbox;
    ToolDialog ui;
    ui->control(2028)->setEnabled(true);
    ui.questions->paths = {QString()}; // the chooser is cancelled
    Click(*ui.dialog, 2028);
    QVERIFY(ui.questions->paths.empty()); // it needs no device and asked for the image
}

QTEST_MAIN(ToolButtonsTest)
#include "tst_tool_buttons.moc"
