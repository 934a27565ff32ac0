// The image window's tools on a known picture (tests/app/fixtures/known_pixels.bmp: 16 x 12
// grey pixels, rows 0-5 all 200, rows 6-11 alternately 0 and 255 from x = 0): the station
// test's figures and the histogram, the grey value under the pointer, zoom around the pointer
// and fit to the window, a held picture beside this one or their difference, and the view
// exported whole.
#include "app_fixture.h"

#include "shell/image_figures.h"
#include "shell/image_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <numeric>
#include <sys/stat.h>

using namespace pbtest;
using pb::ImageWindow;

namespace {

QImage KnownPicture() {
    return QImage(QStringLiteral(FIXTURE_DIR "/known_pixels.bmp"));
}

// A 256 x 288 picture with a different grey at every point of a coarse grid.
QImage LargePicture() {
    QImage picture(256, 288, QImage::Format_Grayscale8);
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 256; ++x)
            picture.scanLine(y)[x] = static_cast<uchar>((x / 16) * 16 + (y / 32));
    return picture;
}

QImage Inverted(const QImage &picture) {
    QImage inverted = picture.convertToFormat(QImage::Format_Grayscale8);
    inverted.invertPixels();
    return inverted;
}

QWidget *Viewport(ImageWindow &window) {
    return window.findChild<QScrollArea *>("pictureArea")->viewport();
}

// The viewport point at the middle of view pixel (x, y).
QPoint ViewportPointOf(ImageWindow &window, int x, int y) {
    auto *picture = window.findChild<QLabel *>("picture");
    const double scale = window.zoom() / 100.0;
    return picture->mapTo(Viewport(window), QPoint(int((x + 0.5) * scale), int((y + 0.5) * scale)));
}

struct Shown {
    Sandbox sandbox;
    DialogUnderTest ui;
    ImageWindow *window = nullptr;
    bool open(const QImage &picture) {
        window = ui->ShowImageWindow();
        window->showPicture(picture);
        return QTest::qWaitForWindowExposed(window);
    }
};

} // namespace

class ImageToolsTest : public QObject {
    Q_OBJECT
  private slots:
    void figuresOfTheKnownPicture();
    void greyValueUnderThePointer();
    void zoomKeepsThePointUnderThePointer_data();
    void zoomKeepsThePointUnderThePointer();
    void fitShowsTheWholeView();
    void sideBySideAndDifference();
    void exportWritesTheViewWhole();
    void exportRefusesAndKeepsWhatIsThere();
};

void ImageToolsTest::figuresOfTheKnownPicture() {
    Shown s;
    const QImage known = KnownPicture();
    QCOMPARE(known.size(), QSize(16, 12));
    QVERIFY(s.open(known));
    const pb::ImageFigures &f = s.window->figures();
    // 96 pixels of 200, 48 of 0 and 48 of 255: mean 31440 / 192; the mean square 36256.25
    // less the squared mean gives the variance 9442.1875.
    QCOMPARE(f.quality.mean, 163.75);
    QVERIFY(std::abs(f.quality.spread - std::sqrt(9442.1875)) < 1e-9);
    QCOMPARE(f.quality.blankRowShare, 0.5); // rows 0-5 have no structure
    QCOMPARE(f.levels[200], 96);
    QCOMPARE(f.levels[0], 48);
    QCOMPARE(f.levels[255], 48);
    QCOMPARE(std::accumulate(f.levels.begin(), f.levels.end(), 0), 192);
    // The same figures the station test computes, from the same function.
    const std::vector<uint8_t> grey = pb::GreyBytes(known);
    const benchcore::ImageQuality station = benchcore::MeasureImage(grey.data(), 16, 12);
    QCOMPARE(f.quality.spread, station.spread);
    QCOMPARE(s.window->findChild<QLabel *>("imageFigures")->text(),
             QString("mean 163.8  spread 97.2  blank rows 50.0%"));
}

void ImageToolsTest::greyValueUnderThePointer() {
    Shown s;
    QVERIFY(s.open(KnownPicture()));
    s.window->setZoom(800);
    struct Case {
        int x, y, grey;
    };
    for (const Case &c : {Case{0, 0, 200}, Case{15, 5, 200}, Case{0, 6, 0}, Case{1, 6, 255},
                          Case{14, 11, 0}, Case{15, 11, 255}}) {
        const QPoint at = ViewportPointOf(*s.window, c.x, c.y);
        QCOMPARE(s.window->pixelTextAt(at),
                 QString("x %1  y %2  grey %3").arg(c.x).arg(c.y).arg(c.grey));
    }
    // A real pointer move over the picture shows the value in the window.
    auto *picture = s.window->findChild<QLabel *>("picture");
    QTest::mouseMove(picture,
                     picture->mapFrom(Viewport(*s.window), ViewportPointOf(*s.window, 1, 6)));
    QTRY_COMPARE(s.window->findChild<QLabel *>("pixelValue")->text(),
                 QString("x 1  y 6  grey 255"));
    // Beside the picture there is no pixel.
    QCOMPARE(s.window->pixelTextAt(picture->mapTo(Viewport(*s.window), QPoint(-4, -4))), QString());
}

void ImageToolsTest::zoomKeepsThePointUnderThePointer_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QPoint>("pointer");
    QTest::newRow("200 to 400 near the top left") << 200 << 400 << QPoint(60, 50);
    QTest::newRow("200 to 800 near the bottom right") << 200 << 800 << QPoint(220, 230);
    QTest::newRow("800 back to 300") << 800 << 300 << QPoint(150, 120);
}

void ImageToolsTest::zoomKeepsThePointUnderThePointer() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QPoint, pointer);
    Shown s;
    QVERIFY(s.open(LargePicture()));
    s.window->resize(420, 460);
    s.window->setZoom(from);
    QCoreApplication::processEvents();
    const QPointF before = s.window->viewPointAt(pointer);
    s.window->zoomAt(to, pointer);
    QCOMPARE(s.window->zoom(), to);
    const QPointF after = s.window->viewPointAt(pointer);
    // Within one screen pixel of the new zoom.
    QVERIFY2(std::abs(after.x() - before.x()) <= 100.0 / to &&
                 std::abs(after.y() - before.y()) <= 100.0 / to,
             qPrintable(QString("(%1, %2) moved to (%3, %4)")
                            .arg(before.x())
                            .arg(before.y())
                            .arg(after.x())
                            .arg(after.y())));
    // The grey under the pointer is the same one, not the empty background.
    QCOMPARE(s.window->pixelTextAt(pointer).isEmpty(), false);

    // Ctrl + wheel does the same at the wheel's position.
    s.window->setZoom(from);
    QCoreApplication::processEvents();
    const QPointF wheelBefore = s.window->viewPointAt(pointer);
    QWheelEvent wheel(QPointF(pointer), QPointF(Viewport(*s.window)->mapToGlobal(pointer)),
                      QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Viewport(*s.window), &wheel);
    QCOMPARE(s.window->zoom(), std::min(from * 2, 800));
    const QPointF wheelAfter = s.window->viewPointAt(pointer);
    QVERIFY(std::abs(wheelAfter.x() - wheelBefore.x()) <= 100.0 / s.window->zoom());
    QVERIFY(std::abs(wheelAfter.y() - wheelBefore.y()) <= 100.0 / s.window->zoom());
}

void ImageToolsTest::fitShowsTheWholeView() {
    Shown s;
    QVERIFY(s.open(LargePicture()));
    s.window->resize(400, 620);
    s.window->setZoom(800);
    QCoreApplication::processEvents();
    s.window->findChild<QPushButton *>("fitWindow")->click();
    const QSize room = s.window->findChild<QScrollArea *>("pictureArea")->maximumViewportSize();
    const QSize shown = s.window->findChild<QLabel *>("picture")->pixmap().size();
    QVERIFY2(shown.width() <= room.width() && shown.height() <= room.height(),
             qPrintable(QString("%1x%2 in %3x%4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(room.width())
                            .arg(room.height())));
    // The largest whole percent that fits: one more would not (288 x 1.57 > 452, say).
    const int next = s.window->zoom() + 1;
    QVERIFY2(256 * next / 100.0 > room.width() || 288 * next / 100.0 > room.height(),
             qPrintable(QString("zoom %1 in %2x%3")
                            .arg(s.window->zoom())
                            .arg(room.width())
                            .arg(room.height())));
}

void ImageToolsTest::sideBySideAndDifference() {
    Shown s;
    const QImage known = KnownPicture();
    QVERIFY(s.open(Inverted(known)));
    s.window->holdPicture();
    s.window->showPicture(known);
    QCOMPARE(s.window->heldPicture().size(), known.size());

    s.window->findChild<QComboBox *>("comparison")->setCurrentIndex(1);
    QCOMPARE(s.window->comparison(), ImageWindow::Comparison::SideBySide);
    QCOMPARE(s.window->shownView().size(), QSize(16 + 8 + 16, 12));
    s.window->setZoom(400);
    QCOMPARE(s.window->pixelTextAt(ViewportPointOf(*s.window, 1, 6)),
             QString("this  x 1  y 6  grey 255"));
    QCOMPARE(s.window->pixelTextAt(ViewportPointOf(*s.window, 24 + 1, 6)),
             QString("held  x 1  y 6  grey 0"));
    QCOMPARE(s.window->pixelTextAt(ViewportPointOf(*s.window, 19, 6)), QString()); // the gap

    s.window->setComparison(ImageWindow::Comparison::Difference);
    const QImage difference = s.window->shownView().convertToFormat(QImage::Format_Grayscale8);
    QCOMPARE(difference.size(), known.size());
    // |200 - 55| = 145 in the blank rows, |0 - 255| = |255 - 0| = 255 below.
    QCOMPARE(qGray(difference.pixel(3, 2)), 145);
    QCOMPARE(qGray(difference.pixel(0, 8)), 255);
    QCOMPARE(qGray(difference.pixel(1, 8)), 255);
    QCOMPARE(s.window->pixelTextAt(ViewportPointOf(*s.window, 3, 2)),
             QString("difference  x 3  y 2  grey 145"));
    // Figures stay those of the picture itself, with the held one's beside them.
    QVERIFY(s.window->findChild<QLabel *>("imageFigures")->text().startsWith("mean 163.8"));
    QVERIFY2(s.window->findChild<QLabel *>("imageFigures")->text().contains("held: mean 91.3"),
             qPrintable(s.window->findChild<QLabel *>("imageFigures")->text()));

    // Pictures of different sizes have no difference: the picture alone, said so.
    s.window->showPicture(LargePicture());
    QCOMPARE(s.window->shownView().size(), QSize(256, 288));
    QVERIFY(s.window->findChild<QLabel *>("imageFigures")->text().contains("the sizes differ"));
}

void ImageToolsTest::exportWritesTheViewWhole() {
    Shown s;
    const QImage known = KnownPicture();
    QVERIFY(s.open(known));
    s.window->setZoom(300);
    for (const QString name : {"view.png", "view.bmp"}) {
        const QString path = s.sandbox.path(name);
        s.ui.questions->paths = {path};
        QVERIFY(s.window->exportView());
        const QImage written(path);
        QCOMPARE(written.size(), QSize(48, 36));
        QCOMPARE(written.convertToFormat(QImage::Format_Grayscale8),
                 known.scaled(48, 36).convertToFormat(QImage::Format_Grayscale8));
        // Only the file itself is left in the folder, no temporary beside it.
        const QStringList expected =
            name == "view.png" ? QStringList{"view.png"} : QStringList{"view.bmp", "view.png"};
        QCOMPARE(QDir(s.sandbox.path("")).entryList({"view*"}, QDir::Files), expected);
    }
    QCOMPARE(QFileInfo(s.sandbox.path("view.bmp")).size() > 0, true);
    QVERIFY(s.ui.questions->messages.empty());
    // Cancelled: nothing written, nothing said.
    s.ui.questions->paths = {};
    QVERIFY(!s.window->exportView());
    QVERIFY(s.ui.questions->messages.empty());
}

void ImageToolsTest::exportRefusesAndKeepsWhatIsThere() {
    Shown s;
    QVERIFY(s.open(KnownPicture()));
    const QString fifo = s.sandbox.path("pipe.png");
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &path : {s.sandbox.path("missing/view.png"), fifo}) {
        s.ui.questions->messages.clear();
        s.ui.questions->paths = {path};
        QVERIFY(!s.window->exportView());
        QCOMPARE(s.ui.questions->messages.size(), size_t(1));
        QVERIFY(s.ui.questions->messages[0].text.startsWith("The view cannot be exported: "));
    }
    QVERIFY(!QFileInfo::exists(s.sandbox.path("missing")));
    QVERIFY(QFileInfo(fifo).isFile() == false && QFileInfo::exists(fifo)); // still the FIFO
}

QTEST_MAIN(ImageToolsTest)
#include "tst_image_tools.moc"
