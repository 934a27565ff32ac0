// Serial image transfers that take seconds show their progress in the info area: counted from
// the frame trace, or estimated from the line rate (and said to be) when frames are not traced.
// Uploads run on a worker; downloads of the dialog's thread run beside it while it paints.
#include "app_fixture.h"

#include "operations/transfer_progress.h"
#include "shell/program_state.h"

#include <QFile>
#include <QThread>

#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace pbtest;

namespace {

// Records the text of the info area each time it is painted.
class PaintRecorder : public QObject {
  public:
    explicit PaintRecorder(CPrintBenchDlg &dialog) : dialog_(dialog) {
        dialog.control(1010)->installEventFilter(this);
    }
    QStringList texts;

  protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint &&
            (texts.isEmpty() || texts.last() != dialog_.ControlText(1010)))
            texts << dialog_.ControlText(1010);
        return false;
    }

  private:
    CPrintBenchDlg &dialog_;
};

} // namespace

class TransferProgressTest : public QObject {
    Q_OBJECT
  private slots:
    void pacedSerialTransferShowsProgress_data();
    void pacedSerialTransferShowsProgress();
    void dialogThreadTransferKeepsPainting();
};

void TransferProgressTest::pacedSerialTransferShowsProgress_data() {
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("traced");
    const QString counted = R"(\r\n(\d+)% \((\d+)/288 packets\)$)";
    const QString estimated = R"(\r\nabout (\d+)% \(estimated from the line rate\)$)";
    QTest::addColumn<QString>("pattern");
    QTest::newRow("Capture, counted from the trace")
        << false << true << R"(^Finger Data transfering\.\.\.)" + counted;
    QTest::newRow("Capture, estimated")
        << false << false << R"(^Finger Data transfering\.\.\.)" + estimated;
}

void TransferProgressTest::pacedSerialTransferShowsProgress() {
    REQUIRE_VMODULE();
    QFETCH(bool, download);
    QFETCH(bool, traced);
    QFETCH(QString, pattern);
    Sandbox sandbox;
    VirtualModule module;
    // 115200 baud, paced as a real line: a 36,864-byte image takes seconds.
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
    ui->LogEnabled = true;
    PaintRecorder recorder(*ui.dialog);

    if (download) {
        QImage picture(256, 288, QImage::Format_Grayscale8);
        picture.fill(0x80);
        const QString file = sandbox.path("a.bmp");
        QVERIFY(picture.save(file, "BMP"));
        ui.questions->paths = {file};
        Click(*ui.dialog, 2005);
        QCOMPARE(ui->ControlText(1010), QString("Success to download!"));
    } else {
        Click(*ui.dialog, 2002);
        QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 60000);
        QVERIFY2(ui->ControlText(1010).startsWith("Capture Success!"),
                 qPrintable(ui->ControlText(1010)));
    }
    ui->LogEnabled = false;
    qunsetenv("VANTOR_TRACE");

    // Several steps were drawn, rising, never 100% before the end.
    const QRegularExpression progress(pattern);
    QList<int> percents;
    for (const QString &text : recorder.texts)
        if (const auto match = progress.match(text); match.hasMatch())
            percents << match.captured(1).toInt();
    QVERIFY2(percents.size() >= 2, qPrintable(recorder.texts.join(" | ")));
    for (int i = 1; i < percents.size(); ++i)
        QVERIFY(percents[i] >= percents[i - 1]);
    QVERIFY(percents.last() > percents.first());
    QVERIFY(percents.last() <= 99);
    // The passing progress texts are not written to the operation log.
    for (const QString &text : LogTexts())
        QVERIFY2(!progress.match(text).hasMatch(), qPrintable(text));
}

void TransferProgressTest::dialogThreadTransferKeepsPainting() {
    // A download made on the dialog's thread (Load Image, "@ DownImage"): the transfer runs on a
    // thread of its own while the dialog paints. The transfer here writes the frames a serial
    // image download sends into the trace, 288 data packets over about three seconds.
    Sandbox sandbox;
    const QString trace = sandbox.path("frames.trace");
    qputenv("VANTOR_TRACE", QFile::encodeName(trace));
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    PaintRecorder recorder(*ui.dialog);
    pb::TransferPlan plan = pb::DownloadPlan(36864, 2, 12, true);
    plan.english = "Downloading...";
    const QString packet = "12:00:00.000 > serial EF 01 FF FF FF FF 02 00 82" +
                           QString(" 00").repeated(128) + " 00 00\n";
    const int result = pb::RunDialogTransfer(*ui.dialog, plan, [&] {
        QFile file(trace);
        if (!file.open(QIODevice::Append))
            return -1;
        for (int i = 0; i < 288; ++i) {
            file.write(packet.toLatin1());
            file.flush();
            QThread::msleep(10);
        }
        return 7;
    });
    qunsetenv("VANTOR_TRACE");
    QCOMPARE(result, 7);
    const QRegularExpression progress(R"(^Downloading\.\.\.\r\n(\d+)% \((\d+)/288 packets\)$)");
    QList<int> counts;
    for (const QString &text : recorder.texts)
        if (const auto match = progress.match(text); match.hasMatch())
            counts << match.captured(2).toInt();
    QVERIFY2(counts.size() >= 2, qPrintable(recorder.texts.join(" | ")));
    QVERIFY(counts.last() > counts.first());
    QVERIFY(counts.last() <= 288);
}

QTEST_MAIN(TransferProgressTest)
#include "tst_transfer_progress.moc"
