// A serial image upload that takes seconds shows its progress in the info area: counted from the
// frame trace, or estimated from the line rate (and said to be) when frames are not traced.
#include "app_fixture.h"

#include "shell/program_state.h"

#include <QRegularExpression>
#include <QTest>

using namespace pbtest;

class TransferProgressTest : public QObject {
    Q_OBJECT
  private slots:
    void pacedSerialUploadShowsProgress_data();
    void pacedSerialUploadShowsProgress();
};

void TransferProgressTest::pacedSerialUploadShowsProgress_data() {
    QTest::addColumn<bool>("traced");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("counted from the trace")
        << true << R"(^Finger Data transfering\.\.\.\r\n(\d+)% \((\d+)/288 packets\)$)";
    QTest::newRow("estimated without a trace")
        << false
        << R"(^Finger Data transfering\.\.\.\r\nabout (\d+)% \(estimated from the line rate\)$)";
}

void TransferProgressTest::pacedSerialUploadShowsProgress() {
    REQUIRE_VMODULE();
    QFETCH(bool, traced);
    QFETCH(QString, pattern);
    Sandbox sandbox;
    VirtualModule module;
    // 115200 baud, paced as a real line: the 36,864-byte image takes seconds.
    QVERIFY2(module.start(sandbox.path("vm"),
                          {"--serial", sandbox.path("vm/com"), "--baud", "12", "--realtime"}),
             qPrintable(module.error()));
    QVERIFY(module.control("auto on").startsWith("ok"));
    qputenv("VANTOR_COM1", sandbox.path("vm/com").toUtf8());
    if (traced)
        qputenv("VANTOR_TRACE", sandbox.path("frames.trace").toUtf8());
    else
        qunsetenv("VANTOR_TRACE");
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    ui.questions->comAnswers = {0};
    Click(*ui.dialog, 1);
    QCOMPARE(ui->box(1036)->count(), 1);
    LogEnabled = 1;

    Click(*ui.dialog, 2002);
    const QRegularExpression progress(pattern);
    QList<int> seen;
    while (ui->Operations().busy()) {
        const auto match = progress.match(ui->ControlText(1010));
        if (match.hasMatch() && (seen.isEmpty() || seen.last() != match.captured(1).toInt()))
            seen << match.captured(1).toInt();
        QTest::qWait(50);
    }
    LogEnabled = 0;
    qunsetenv("VANTOR_TRACE");
    QVERIFY2(ui->ControlText(1010).startsWith("Capture Success!"),
             qPrintable(ui->ControlText(1010)));
    // Several steps were shown, rising, never 100% before the end.
    QVERIFY2(seen.size() >= 2, qPrintable(QString::number(seen.size())));
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY(seen[i] > seen[i - 1]);
    QVERIFY(seen.last() <= 99);
    // The passing progress texts are not written to the operation log.
    for (const QString &text : LogTexts())
        QVERIFY2(!progress.match(text).hasMatch(), qPrintable(text));
}

QTEST_MAIN(TransferProgressTest)
#include "tst_transfer_progress.moc"
