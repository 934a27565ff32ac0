// The image window shows the last image whole, at real size and zoomable, and follows every new
// capture; a double-click on the image box and the context menu open it.
#include "app_fixture.h"

#include "monitor/frame_monitor_window.h"
#include "operations/last_image.h"
#include "shell/image_window.h"
#include "shell/program_state.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace pbtest;

namespace {

// QImage counts two images of different formats as unequal, so both sides of a comparison need
// this one format before their pixels can be compared.
QImage Grey(const QImage &image) {
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// The shown picture of the window at its zoom.
QSize ShownSize(pb::ImageWindow &window) {
    // Measures the scaled pixmap in the label, not the label or the window, so layout and scroll
    // bars do not enter into the size.
    auto *picture = window.findChild<QLabel *>("picture");
    return picture->pixmap().size();
}

// The check macros return from this helper only: after a failure the test is marked failed, but
// the caller carries on with its next statement.
void Capture(DialogUnderTest &ui) {
    Click(*ui.dialog, 2002);
    // The click only starts the operation; the status text is the result once the session is no
    // longer busy.
    QTRY_VERIFY_WITH_TIMEOUT(!ui->session().Operations().busy(), 30000);
    QVERIFY2(ui->ControlText(1010).startsWith("Capture Success!"),
             qPrintable(ui->ControlText(1010)));
}

} // namespace

// Each slot builds its own sandbox and dialog, so no window or setting is handed from one test to
// the next.
class ImageWindowTest : public QObject {
    Q_OBJECT
  private slots:
    void showsTheWholeImageAndFollowsCaptures();
    void contextMenuOpensIt();
    void windowsFollowTheLanguage();
};

void ImageWindowTest::showsTheWholeImageAndFollowsCaptures() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    VirtualModule module;
    QVERIFY2(module.start(sandbox.path("vm"), {"--usb", sandbox.path("vm/usb.sock")}),
             qPrintable(module.error()));
    QVERIFY(module.control("auto on").startsWith("ok"));
    // The same socket path as given to the module with --usb above.
    qputenv("VANTOR_VIRTUAL_USB", sandbox.path("vm/usb.sock").toUtf8());
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    Click(*ui.dialog, 1);
    Capture(ui);

    // The box is smaller than the image: the picture it shows is cut at its edges.
    auto *box = ui->controlAs<QLabel>(1000);
    QVERIFY(box->width() < 256 || box->height() < 288);

    QTest::mouseDClick(box, Qt::LeftButton);
    auto *window = ui->findChild<pb::ImageWindow *>("imageWindow");
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    const ImageStore::Image upright = ui->session().LastImage().upright();
    // This QImage constructor only wraps the bytes of upright, 256 to a row; copy() gives the
    // expected picture its own memory.
    const QImage expected = QImage(upright.data(), 256, 288, 256, QImage::Format_Grayscale8).copy();
    QCOMPARE(window->picture().size(), QSize(256, 288));
    QCOMPARE(Grey(window->picture()), expected);
    QCOMPARE(window->zoom(), 100);
    QCOMPARE(ShownSize(*window), QSize(256, 288)); // real size

    // The steps are 100, 150 and 200 percent: 256 x 288 becomes 384 x 432, then 512 x 576.
    window->findChild<QPushButton *>("zoomIn")->click();
    QCOMPARE(window->zoom(), 150);
    QCOMPARE(ShownSize(*window), QSize(384, 432));
    window->findChild<QPushButton *>("zoomIn")->click();
    QCOMPARE(ShownSize(*window), QSize(512, 576));
    window->findChild<QPushButton *>("realSize")->click();
    QCOMPARE(ShownSize(*window), QSize(256, 288));

    // A new capture (another press) replaces the picture in the open window.
    Capture(ui);
    const ImageStore::Image next = ui->session().LastImage().upright();
    // Were both captures alike, the comparison below would also pass with the old picture still
    // shown.
    QVERIFY(next != upright);
    QCOMPARE(Grey(window->picture()),
             QImage(next.data(), 256, 288, 256, QImage::Format_Grayscale8).copy());
}

void ImageWindowTest::contextMenuOpensIt() {
    Sandbox sandbox;
    DialogUnderTest ui;
    QMenu menu;
    ui->AddToolEntries(menu);
    QAction *entry = menu.findChild<QAction *>("imageEntry");
    QVERIFY(entry != nullptr);
    // No window exists before the trigger, so the one found afterwards comes from the menu entry.
    QVERIFY(ui->findChild<pb::ImageWindow *>("imageWindow") == nullptr);
    entry->trigger();
    auto *window = ui->findChild<pb::ImageWindow *>("imageWindow");
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
}

void ImageWindowTest::windowsFollowTheLanguage() {
    Sandbox sandbox;
    DialogUnderTest ui;
    Choose(*ui.dialog, 1056, 1);
    pb::ImageWindow *window = ui->ShowImageWindow();
    QImage picture(256, 288, QImage::Format_Grayscale8);
    picture.fill(0x40);
    window->showPicture(picture);
    // Not the 100 percent a window opens with, so a zoom lost in the language switch would show
    // below.
    window->setZoom(200);
    QCOMPARE(window->windowTitle(), QString("Fingerprint image"));
    QCOMPARE(ui->ShowFrameMonitor()->windowTitle(), QString("Frame monitor"));

    Choose(*ui.dialog, 1056, 0);
    // Looked up again by name, so the checks hold whether the switch keeps the window or replaces
    // it.
    window = ui->findChild<pb::ImageWindow *>("imageWindow");
    QVERIFY(window != nullptr);
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QString::fromUtf8("指纹图像"));
    QCOMPARE(Grey(window->picture()), picture);
    QCOMPARE(window->zoom(), 200);
    auto *monitor = ui->findChild<QWidget *>("frameMonitor");
    QVERIFY(monitor != nullptr);
    QVERIFY(monitor->isVisible());
    QCOMPARE(monitor->windowTitle(), QString::fromUtf8("帧监视器"));
    // A replaced window must not stay behind beside the new one.
    QCOMPARE(ui->findChildren<pb::ImageWindow *>("imageWindow").size(), 1);
}

QTEST_MAIN(ImageWindowTest)
#include "tst_image_window.moc"
