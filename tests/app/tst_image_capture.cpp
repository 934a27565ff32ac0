// Capture, Con Capture, Save Image and Load Image against a virtual module whose sensor shows
// known pictures.
#include "app_fixture.h"

#include "operations/last_image.h"
#include "shell/operation_log.h"
#include "shell/program_state.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTest>

using namespace pbtest;

namespace {

#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

// An asymmetric 8-bit grey picture: a vertical ramp with a bright block in the top left.
QImage SensorPicture() {
    QImage image(256, 288, QImage::Format_Indexed8);
    QList<QRgb> greys;
    for (int i = 0; i < 256; ++i)
        greys << qRgb(i, i, i);
    // Pixels of an indexed image are table positions, so this table makes index i show as grey i.
    image.setColorTable(greys);
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 256; ++x)
            image.setPixel(x, y, (x < 40 && y < 30) ? 255 : (y * 200 / 287) & 0xF0);
    return image;
}

// The pictures arrive in different formats, from the screen, from files and from indexed images;
// one common grey format makes them comparable.
QImage Grey(const QImage &image) {
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// A module with fingers placed automatically.
struct PictureModule {
    VirtualModule process;
    QString folder;
};

// Returns false both when the process does not start and when it refuses the command. The folder
// is stored first because the tests later open the module through it.
bool StartPictureModule(Sandbox &sandbox, PictureModule &module, bool serial) {
    module.folder = sandbox.path("vm");
    const QStringList link = serial ? QStringList{"--serial", module.folder + "/com"}
                                    : QStringList{"--usb", module.folder + "/usb.sock"};
    if (!module.process.start(module.folder, link))
        return false;
    return module.process.control("auto on").startsWith("ok");
}

// The picture in the module's image buffer (the last capture or download), as a BMP written by
// the library for the module's link kind.
QImage ModuleBuffer(DialogUnderTest &ui, const QString &path) {
    std::vector<unsigned char> raw(73728);
    int length = 0;
    int written = -99;
    ui->session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        if (PSUpImage(link.handle(), link.address(), raw.data(), &length) == 0)
            written = PSImgData2BMP(raw.data(), QFile::encodeName(path).constData());
        return std::optional<pb::OperationResult>();
    });
    return written == 0 ? Grey(QImage(path)) : QImage();
}

// The single entry in the list confirms that exactly one module was opened.
void Open(DialogUnderTest &ui, const QString &folder, bool serial) {
    OpenFolderModule(ui, folder, serial);
    QCOMPARE(ui->box(1036)->count(), 1);
}

// The log entries of today (logging must be on while they are shown).
int MaxDifference(const QImage &a, const QImage &b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return worst;
}

} // namespace

// Apart from the save test at the start, each test runs its own virtual module in its own sandbox,
// so module settings such as a forced failure do not carry over.
class ImageCaptureTest : public QObject {
    Q_OBJECT
  private slots:
    void saveBeforeAnyImageIsBlack();
    void captureShowsTheImage_data();
    void captureShowsTheImage();
    void flipCorrection();
    void cancelWhileWaitingForAFinger();
    void conCaptureCountsItsImages();
    void conCaptureReportsBadImages_data();
    void conCaptureReportsBadImages();
    void loadImageDownloadsTheFile();
    void loadImageWithABadFile();
};

void ImageCaptureTest::saveBeforeAnyImageIsBlack() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // Save Image needs no device; Ctrl+1 makes its button reachable without one.
    QTest::keyClick(ui.dialog.get(), Qt::Key_1, Qt::ControlModifier);
    // The file chooser is answered from this list. The name has no extension, and the file is
    // expected with .bmp added.
    ui.questions->paths = {sandbox.path("black")};
    Click(*ui.dialog, 2004);
    QCOMPARE(ui->ControlText(1010), QString("Success to save image"));
    const QImage saved = Grey(QImage(sandbox.path("black.bmp")));
    QCOMPARE(saved.size(), QSize(256, 288));
    bool black = true;
    // Both loops also test the flag, so the scan stops at the first pixel that is not black.
    for (int y = 0; y < 288 && black; ++y)
        for (int x = 0; x < 256 && black; ++x)
            black = qGray(saved.pixel(x, y)) == 0;
    QVERIFY(black);
}

void ImageCaptureTest::captureShowsTheImage_data() {
    QTest::addColumn<bool>("serial");
    QTest::newRow("USB") << false;
    QTest::newRow("COM") << true;
}

void ImageCaptureTest::captureShowsTheImage() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, serial), qPrintable(module.process.error()));
    DialogUnderTest ui;
    Open(ui, module.folder, serial);
    Click(*ui.dialog, 2002);
    QTRY_VERIFY2_WITH_TIMEOUT(!ui->session().Operations().busy(), qPrintable(ui->ControlText(1010)),
                              20000);
    QVERIFY2(QRegularExpression(R"(^Capture Success! \r\nGet image used \d+ ms$)")
                 .match(ui->ControlText(1010))
                 .hasMatch(),
             qPrintable(ui->ControlText(1010)));
    QCOMPARE(ui->ImageShown, 1);
    QCOMPARE(ui->session().StopFlag(), true);
    const QImage expected = ModuleBuffer(ui, sandbox.path("module.bmp"));
    QCOMPARE(expected.size(), QSize(256, 288));
    QCOMPARE(MaxDifference(Grey(ui->shownImage()), expected), 0);
    QCOMPARE(MaxDifference(Grey(QImage(TempImagePath.get())), expected), 0);
    QVERIFY(ui->control(2002)->isEnabled());
}

void ImageCaptureTest::flipCorrection() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, false), qPrintable(module.process.error()));
    DialogUnderTest ui;
    Open(ui, module.folder, false);
    QTest::keyClick(ui.dialog.get(), Qt::Key_8, Qt::ControlModifier);
    Click(*ui.dialog, 2002);
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 20000);
    const QImage flipped = ModuleBuffer(ui, sandbox.path("module.bmp")).mirrored(false, true);
    QCOMPARE(flipped.size(), QSize(256, 288));
    QCOMPARE(MaxDifference(Grey(ui->shownImage()), flipped), 0);
    ui.questions->paths = {sandbox.path("saved")};
    Click(*ui.dialog, 2004);
    QCOMPARE(ui->ControlText(1010), QString("Success to save image"));
    QCOMPARE(MaxDifference(Grey(QImage(sandbox.path("saved.bmp"))), flipped), 0);
}

void ImageCaptureTest::cancelWhileWaitingForAFinger() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, false), qPrintable(module.process.error()));
    QVERIFY(module.process.control("auto off").startsWith("ok"));
    DialogUnderTest ui;
    Open(ui, module.folder, false);
    Click(*ui.dialog, 2002);
    QTRY_COMPARE(ui->ControlText(1010), QString("Please put your finger to sensor."));
    Click(*ui.dialog, 2001);
    QTRY_VERIFY(!ui->session().Operations().busy());
    QCOMPARE(ui->ControlText(1010), QString("The operation was canceled."));
    QCOMPARE(ui->ImageShown, 0);
}

void ImageCaptureTest::conCaptureCountsItsImages() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, false), qPrintable(module.process.error()));
    DialogUnderTest ui;
    Open(ui, module.folder, false);
    QTest::keyClick(ui.dialog.get(), Qt::Key_9, Qt::ControlModifier);
    QTest::keyClick(ui.dialog.get(), Qt::Key_R, Qt::ControlModifier);
    Click(*ui.dialog, 2003);
    QTRY_VERIFY_WITH_TIMEOUT(LogTexts().join('\n').contains("[Imgs:3]"), 20000);
    QVERIFY(ui->control(2004)->isEnabled()); // Save Image works while the loop runs
    QVERIFY(!ui->control(2002)->isEnabled());
    Click(*ui.dialog, 2001);
    QTRY_VERIFY(!ui->session().Operations().busy());
    const QStringList texts = LogTexts();
    const QRegularExpression success(
        R"(^Capture Success! \t\[Imgs:(\d+)\]\r\nGet image used \d+ ms\.\r\n>>Please put your finger to sensor\.$)");
    QStringList counters;
    for (const QString &text : texts)
        if (auto match = success.match(text); match.hasMatch())
            counters << match.captured(1);
    QVERIFY(counters.size() >= 3);
    QCOMPARE(counters.mid(0, 3), QStringList({"1", "2", "3"}));
    QVERIFY(texts.contains(">>Please put your finger to sensor."));
    QVERIFY(texts.contains("Finger Data transfering..."));
    QCOMPARE(texts.last(), QString("The operation was canceled."));
}

void ImageCaptureTest::conCaptureReportsBadImages_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("pattern");
    // With counting off the counter is missing, but the tab in front of its place remains.
    QTest::newRow("English, counting off")
        << 1
        << R"(^The Image is bad!\t\r\nGet image used \d+ ms\.\r\n>>Please put your finger to sensor\.$)";
    QTest::newRow("Chinese")
        << 0
        << QString::fromUtf8(
               R"(^图像质量太差! 03H\t\r\n获取图象耗时 \d+ 毫秒\.\r\n>>请将手指平放在传感器上\.\.\.$)");
}

void ImageCaptureTest::conCaptureReportsBadImages() {
    REQUIRE_VMODULE();
    QFETCH(int, language);
    QFETCH(QString, pattern);
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, false), qPrintable(module.process.error()));
    DialogUnderTest ui;
    Open(ui, module.folder, false);
    Choose(*ui.dialog, 1056, language);
    QVERIFY(module.process.control("fail 01 3 1").startsWith("ok"));
    ui->LogEnabled = true;
    Click(*ui.dialog, 2003);
    const QRegularExpression bad(pattern);
    auto sawBad = [&] {
        for (const QString &text : LogTexts())
            if (bad.match(text).hasMatch())
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(sawBad(), 20000);
    Click(*ui.dialog, 2001);
    QTRY_VERIFY(!ui->session().Operations().busy());
    ui->LogEnabled = false;
}

void ImageCaptureTest::loadImageDownloadsTheFile() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, false), qPrintable(module.process.error()));
    DialogUnderTest ui;
    Open(ui, module.folder, false);
    const QString file = sandbox.path("other.bmp");
    // Mirrored left to right, the bright block sits at columns 216 to 255. With the ramp from top
    // to bottom, a picture turned either way would differ from the file.
    QVERIFY(SensorPicture().mirrored(true, false).save(file, "BMP"));
    ui.questions->paths = {file};
    Click(*ui.dialog, 2005);
    // Checked without waiting, so this relies on Load Image being finished when the click returns.
    QCOMPARE(ui->ControlText(1010), QString("Success to download!"));
    QCOMPARE(MaxDifference(Grey(ui->shownImage()), Grey(QImage(file))), 0);
    // The module's image buffer now holds the file's picture, unflipped.
    const QImage inModule = ModuleBuffer(ui, sandbox.path("module.bmp"));
    QCOMPARE(MaxDifference(inModule, Grey(QImage(file))), 0);
}

void ImageCaptureTest::loadImageWithABadFile() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    PictureModule module;
    QVERIFY2(StartPictureModule(sandbox, module, false), qPrintable(module.process.error()));
    DialogUnderTest ui;
    Open(ui, module.folder, false);
    // A known text makes it visible whether the cancelled chooser changed anything.
    ui->ShowInfo("before", 1);
    Click(*ui.dialog, 2005); // chooser cancelled: nothing happens
    QCOMPARE(ui->ControlText(1010), QString("before"));
    QFile text(sandbox.path("not-a-bitmap.bmp"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    // The name ends in .bmp but the content is no bitmap, so the file must be rejected by what it
    // holds.
    text.write("just text");
    text.close();
    ui.questions->paths = {text.fileName()};
    Click(*ui.dialog, 2005);
    QCOMPARE(ui->InfoSuccess, 0);
    // The exact failure text is left open; it only must not be empty or stay at the progress text.
    QVERIFY(ui->ControlText(1010) != "Downloading...");
    QVERIFY(!ui->ControlText(1010).isEmpty());
    // After the failed load the controls must be usable again, as after a successful operation.
    QVERIFY(ui->control(2002)->isEnabled());
}

QTEST_MAIN(ImageCaptureTest)
#include "tst_image_capture.moc"
