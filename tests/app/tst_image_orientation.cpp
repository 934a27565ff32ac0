// Every way the last image reaches the operator (the image box after a real repaint, the
// temporary file, Save Image) shows it the right way up, on USB and on serial modules, after
// Capture, Load Image and "@ DownImage", and also after another kind of module was opened.
#include "app_fixture.h"

#include "operations/last_image.h"
#include "shell/program_state.h"

#include <QImage>
#include <QTest>

using namespace pbtest;

namespace {

#define START(module, ...) QVERIFY2((module).start(__VA_ARGS__), qPrintable((module).error()))

QImage Grey(const QImage &image) {
    return image.convertToFormat(QImage::Format_Grayscale8);
}

int MaxDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return 1000;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))));
    return worst;
}

// The picture in the module's image buffer, read back with PSUpImage and decoded here from the
// layout of the link (full bytes top row first, or two 4-bit pixels a byte), without the
// library's BMP writer.
QImage ModuleBuffer(DialogUnderTest &ui, bool captureFirst = false) {
    std::vector<unsigned char> raw(73728);
    int length = 0;
    int code = -99;
    ui->session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        code = 2;
        for (int attempt = 0; captureFirst && attempt < 50 && code == 2; ++attempt)
            code = PSGetImage(link.handle(), link.address());
        if (!captureFirst || code == 0)
            code = PSUpImage(link.handle(), link.address(), raw.data(), &length);
        return std::optional<pb::OperationResult>();
    });
    if (code != 0)
        return {};
    QImage image(256, 288, QImage::Format_Grayscale8);
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 256; ++x) {
            const int i = y * 256 + x;
            const int grey = length == 36864
                                 ? ((i % 2 == 0) ? raw[i / 2] & 0xF0 : (raw[i / 2] & 0x0F) << 4)
                                 : raw[i];
            image.scanLine(y)[x] = static_cast<uchar>(grey);
        }
    return image;
}

// A fingerprint of the module's sensor with a bright block stamped into its top left corner, so
// that a picture turned upside down or mirrored differs from it; its grey values survive the
// serial link's 4-bit form.
bool WriteMarkedFinger(DialogUnderTest &ui, const QString &path) {
    QImage finger = ModuleBuffer(ui, true);
    if (finger.isNull())
        return false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            finger.scanLine(y)[x] = 0xF0;
    return finger.save(path, "BMP");
}

bool StartModule(VirtualModule &module, const QString &folder, bool serial) {
    const QStringList link = serial ? QStringList{"--serial", folder + "/com"}
                                    : QStringList{"--usb", folder + "/usb.sock"};
    return module.start(folder, link) && module.control("auto on").startsWith("ok");
}

void ShowDialog(DialogUnderTest &ui) {
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
}

enum class Operation { Capture, LoadImage, DownImage };

} // namespace

Q_DECLARE_METATYPE(Operation)

class ImageOrientationTest : public QObject {
    Q_OBJECT
  private slots:
    void lastImageIsUpright_data();
    void lastImageIsUpright();
    void saveAfterAnotherKindWasOpened();
};

void ImageOrientationTest::lastImageIsUpright_data() {
    QTest::addColumn<bool>("serial");
    QTest::addColumn<Operation>("operation");
    for (bool serial : {false, true}) {
        const char *link = serial ? "serial" : "USB";
        QTest::addRow("%s, Capture", link) << serial << Operation::Capture;
        QTest::addRow("%s, Load Image", link) << serial << Operation::LoadImage;
        QTest::addRow("%s, @ DownImage", link) << serial << Operation::DownImage;
    }
}

void ImageOrientationTest::lastImageIsUpright() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    QFETCH(Operation, operation);
    Sandbox sandbox;
    VirtualModule module;
    QVERIFY2(StartModule(module, sandbox.path("vm"), serial), qPrintable(module.error()));
    DialogUnderTest ui;
    ShowDialog(ui);
    OpenFolderModule(ui, sandbox.path("vm"), serial);
    QCOMPARE(ui->box(1036)->count(), 1);

    const QString file = sandbox.path("a.bmp");
    QVERIFY(WriteMarkedFinger(ui, file));
    QImage expected;
    switch (operation) {
    case Operation::Capture:
        Click(*ui.dialog, 2002);
        QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
        QVERIFY2(ui->ControlText(1010).startsWith("Capture Success!"),
                 qPrintable(ui->ControlText(1010)));
        expected = ModuleBuffer(ui);
        break;
    case Operation::LoadImage:
        ui.questions->paths = {file};
        Click(*ui.dialog, 2005);
        QCOMPARE(ui->ControlText(1010), QString("Success to download!"));
        expected = Grey(QImage(file));
        QCOMPARE(MaxDifference(ModuleBuffer(ui), expected), 0); // what reached the module
        break;
    case Operation::DownImage:
        QTest::keyClick(ui.dialog.get(), Qt::Key_6, Qt::ControlModifier);
        ui.questions->paths = {file};
        ui.questions->pageAnswers = {7};
        Click(*ui.dialog, 2027);
        QCOMPARE(ui->ControlText(1010), QString("Success to download!"));
        expected = Grey(QImage(file));
        QCOMPARE(MaxDifference(ModuleBuffer(ui), expected), 0);
        break;
    }
    QCOMPARE(expected.size(), QSize(256, 288));

    // A real repaint reloads the image box from the temporary image file.
    ui->repaint();
    QCOMPARE(ui->ImageShown, 1);
    QCOMPARE(MaxDifference(Grey(ui->shownImage()), expected), 0);
    QCOMPARE(MaxDifference(Grey(QImage(TempImagePath.get())), expected), 0);

    ui.questions->paths = {sandbox.path("saved.bmp")};
    Click(*ui.dialog, 2004);
    QCOMPARE(ui->ControlText(1010), QString("Success to save image"));
    QCOMPARE(MaxDifference(Grey(QImage(sandbox.path("saved.bmp"))), expected), 0);
    ui->repaint();
    QCOMPARE(MaxDifference(Grey(ui->shownImage()), expected), 0);
}

void ImageOrientationTest::saveAfterAnotherKindWasOpened() {
    // A USB capture, then a serial module opened (and reopened by its operations): the image
    // stays a full-layout one and is saved as it was captured.
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule usb;
    VirtualModule serial;
    QVERIFY2(StartModule(usb, sandbox.path("usb"), false), qPrintable(usb.error()));
    QVERIFY2(StartModule(serial, sandbox.path("com"), true), qPrintable(serial.error()));
    DialogUnderTest ui;
    ShowDialog(ui);
    OpenFolderModule(ui, sandbox.path("usb"), false);
    Click(*ui.dialog, 2002);
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
    const QImage captured = ModuleBuffer(ui);
    QCOMPARE(captured.size(), QSize(256, 288));

    // The next Open Device goes to the serial module when no USB module is counted.
    qunsetenv("VANTOR_VIRTUAL_USB");
    OpenFolderModule(ui, sandbox.path("com"), true);
    QCOMPARE(ui->box(1036)->count(), 2);
    Click(*ui.dialog, 2018); // template count: the serial link is opened again
    QVERIFY2(ui->ControlText(1010).startsWith("Valid template number"),
             qPrintable(ui->ControlText(1010)));

    ui.questions->paths = {sandbox.path("saved.bmp")};
    Click(*ui.dialog, 2004);
    QCOMPARE(MaxDifference(Grey(QImage(sandbox.path("saved.bmp"))), captured), 0);
    ui->repaint();
    QCOMPARE(MaxDifference(Grey(ui->shownImage()), captured), 0);
}

QTEST_MAIN(ImageOrientationTest)
#include "tst_image_orientation.moc"
