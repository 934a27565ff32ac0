// The main dialog's controls and display operations.
#include "app_fixture.h"

#include "controls/tooltip_window.h"
#include "resources/control_map.h"
#include "shell/dialog_units.h"
#include "shell/hex_and_baud.h"
#include "shell/image_flip.h"
#include "shell/program_state.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <thread>

using namespace pbtest;

namespace {

// Reads the WindowText role, the one labels draw their text with. A line edit draws with the Text
// role instead, so the colour of 1043 is read from its palette directly below.
QColor TextColour(QWidget *widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Writes one uniform grey, so a test can tell which file is on display from a single pixel. A
// failed QVERIFY in here records the failure but returns from this helper alone; the calling test
// runs on.
void WriteGreyBmp(const QString &path, int grey) {
    QImage image(256, 288, QImage::Format_Grayscale8);
    image.fill(grey);
    QVERIFY(image.save(path, "BMP"));
}

} // namespace

class DialogDisplayTest : public QObject {
    Q_OBJECT
  private slots:
    void everyControlAtItsPlace();
    void itemListsAndStartState();
    // Qt Test pairs a slot with the one of the same name plus _data: the table is built first,
    // then the test runs once for each row and fetches its columns by name.
    void enableControls_data();
    void enableControls();
    void infoColourFollowsSuccess();
    void showInfoFromAWorkerActsBeforeItReturns();
    void imageBoxFollowsFilesAtRepaint();
    void dragByBackgroundMovesTheWindow();
    void hexEditAcceptsHexOnlyInUpperCase();
    void parseHex_data();
    void parseHex();
    void convertBaud_data();
    void convertBaud();
    void flipImage();
    void tooltipsOnlyWhenEnabled();
};

void DialogDisplayTest::everyControlAtItsPlace() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // The map gives places in dialog units. Converting them with the dialog's own font keeps the
    // expected pixels right whatever font the machine has.
    const pb::DialogUnits du(ui->font());
    QCOMPARE(ui->size(), QSize(du.x(431), du.y(350)));
    int placed = 0;
    for (const pb::ControlPlace &place : pb::MainDialogControls()) {
        // Entries without an id cannot be looked up through control(), so they are skipped and
        // stay out of the count checked after the loop.
        if (place.id == pb::kNoId)
            continue;
        QWidget *widget = ui->control(place.id);
        QVERIFY2(widget != nullptr, qPrintable(QString::number(place.id)));
        QCOMPARE(widget->property("controlId").toInt(), place.id);
        QCOMPARE(widget->pos(), QPoint(du.x(place.x), du.y(place.y)));
        QCOMPARE(widget->width(), du.x(place.w));
        // The dialog is not shown in this test, so isVisible() would be false for each control.
        // isVisibleTo() asks whether the control would appear once its dialog does.
        QCOMPARE(widget->isVisibleTo(ui.dialog.get()), place.visible);
        ++placed;
    }
    QCOMPARE(placed, 58); // every id of the map
    // The fixed colours by control.
    QCOMPARE(TextColour(ui->control(1008)), QColor(100, 120, 100));
    QCOMPARE(TextColour(ui->control(1009)), QColor(207, 138, 6));
    for (int id : {1001, 1002, 1003, 1004, 1005, 1006, 1063})
        QCOMPARE(TextColour(ui->control(id)), QColor(50, 20, 50));
    QCOMPARE(ui->controlAs<QLineEdit>(1043)->palette().color(QPalette::Text), QColor(250, 50, 50));
    // Info font of height 20: a whole line is at most 20 pixels, and not much less.
    const QFont info = ui->control(1010)->font();
    // The metrics height spans ascent and descent, so it can exceed the pixel size. That is why
    // the line height has a limit of 20 while the pixel size may lie anywhere from 14 to 20.
    QVERIFY(QFontMetrics(info).height() <= 20);
    QVERIFY(info.pixelSize() >= 14 && info.pixelSize() <= 20);
    QVERIFY(ui->control(1010)->font().bold());
}

void DialogDisplayTest::itemListsAndStartState() {
    Sandbox sandbox;
    DialogUnderTest ui;
    const QList<QPair<int, QStringList>> lists{
        {1040, {"USB", "COM", "UDisk"}},
        {1052, {"9600", "19200", "38400", "57600", "115200"}},
        {1068, {"32 Bytes", "64 Bytes", "128 Bytes", "256 Bytes"}},
        {1069, {"1", "2", "3", "4", "5"}},
        {1042, {"0", "1", "2", "3", "4", "5"}},
        {1076, {"Normal Sensor", "AES1711", "TYPE1", "TYPE2"}},
    };
    for (const auto &[id, items] : lists) {
        QStringList actual;
        for (int i = 0; i < ui->box(id)->count(); ++i)
            actual << ui->box(id)->itemText(i);
        QCOMPARE(actual, items);
    }
    QCOMPARE(ui->box(1041)->count(), 16);
    QCOMPARE(ui->box(1041)->itemText(15), QString("COM16"));
    QCOMPARE(ui->box(1036)->count(), 0);
    QCOMPARE(ui->controlAs<QLineEdit>(1044)->text(), QString("FFFFFFFF"));
    QCOMPARE(ui->controlAs<QLineEdit>(1043)->text(), QString("5A3C9E71"));
    QCOMPARE(ui->box(1067)->currentIndex(), -1);
    QCOMPARE(ui->session().StopFlag(), true);
}

// The baud and packet boxes need both a COM device and operations switched on; the last row shows
// that COM alone is not enough. The security column follows the operations flag whatever the
// device type is.
void DialogDisplayTest::enableControls_data() {
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<int>("operations");
    QTest::addColumn<bool>("baudAndPacket");
    QTest::addColumn<bool>("security");
    QTest::newRow("USB, operations on") << 0 << 1 << false << true;
    QTest::newRow("COM, operations on") << 1 << 1 << true << true;
    QTest::newRow("UDisk, operations on") << 2 << 1 << false << true;
    QTest::newRow("COM, operations off") << 1 << 0 << false << false;
}

void DialogDisplayTest::enableControls() {
    QFETCH(int, deviceType);
    QFETCH(int, operations);
    QFETCH(bool, baudAndPacket);
    QFETCH(bool, security);
    Sandbox sandbox;
    DialogUnderTest ui;
    // The device type is set directly, so no module has to be opened. It must be in place before
    // EnableControls runs, since the state of 1067 and 1068 depends on it.
    ui->m.deviceTypeIndex = deviceType;
    // The last two arguments are the same in all rows, so the checks on 2001 and on the disabled
    // group below hold whether operations are on or off.
    ui->EnableControls(operations, 1, 0);
    QCOMPARE(ui->control(1067)->isEnabled(), baudAndPacket);
    QCOMPARE(ui->control(1068)->isEnabled(), baudAndPacket);
    QCOMPARE(ui->control(1069)->isEnabled(), security);
    for (int id : {2002, 2011, 2028, 1057, 1038, 1037, 1059})
        QCOMPARE(ui->control(id)->isEnabled(), operations == 1);
    QVERIFY(ui->control(2001)->isEnabled());
    for (int id : {1, 1036, 1040, 1041, 1056, 1043, 1042, 1044})
        QVERIFY(!ui->control(id)->isEnabled());
    // Never touched: the sensor type, the baud box of the opened device and Exit.
    QVERIFY(ui->control(1076)->isEnabled());
    QVERIFY(!ui->control(1052)->isEnabled());
    QVERIFY(ui->control(2)->isEnabled());
}

void DialogDisplayTest::infoColourFollowsSuccess() {
    Sandbox sandbox;
    DialogUnderTest ui;
    // The second argument selects the colour, red for 0 and blue for 1, and is also kept in
    // InfoSuccess, where other tests read the outcome of an operation.
    ui->ShowInfo("bad", 0);
    QCOMPARE(TextColour(ui->control(1010)), QColor(221, 36, 10));
    QCOMPARE(ui->InfoSuccess, 0);
    ui->ShowInfo("good\r\nsecond line", 1);
    QCOMPARE(TextColour(ui->control(1010)), QColor(10, 36, 221));
    // The label holds a bare \n although the text came with \r\n. ControlText() gives \r\n back
    // for the same control, so an expected string has to match the way the text is read.
    QCOMPARE(ui->controlAs<QLabel>(1010)->text(), QString("good\nsecond line"));
}

void DialogDisplayTest::showInfoFromAWorkerActsBeforeItReturns() {
    Sandbox sandbox;
    DialogUnderTest ui;
    QString seenAfterCall;
    std::atomic<bool> done{false};
    // The worker reads the text straight after ShowMessage returns. Had the call merely queued the
    // change, the old text could still be there. The second, English text is the one expected.
    std::thread worker([&] {
        ui->ShowMessage("zh", "from the worker", 0);
        seenAfterCall = ui->ControlText(1010);
        done = true;
    });
    // The GUI thread has to keep handling events while the worker runs. Joining at once would
    // leave a call that waits for this thread without an answer, and both would hang.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // After the join the worker's write to seenAfterCall is complete, so the plain QString can be
    // read here without a lock.
    worker.join();
    QCOMPARE(seenAfterCall, QString("from the worker"));
}

void DialogDisplayTest::imageBoxFollowsFilesAtRepaint() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    // Kept for comparison: once Logo.bmp is deleted, the box must show exactly this image again.
    // ImageShown is 0 while a logo is displayed and 1 for the temporary image.
    const QImage builtIn = ui->shownImage();
    QVERIFY(!builtIn.isNull());
    QCOMPARE(ui->ImageShown, 0);

    // A Logo.bmp of the program folder wins over the built-in logo at the next repaint...
    WriteGreyBmp(sandbox.programFolder() + "/Logo.bmp", 90);
    // repaint() paints before it returns, so the next line already sees the new file; update()
    // would only queue the painting. It also needs a visible window, hence the wait for exposure
    // above.
    ui->repaint();
    QCOMPARE(ui->shownImage().pixelColor(10, 10), QColor(90, 90, 90));
    // ...and deleting it brings the built-in logo back.
    QFile::remove(sandbox.programFolder() + "/Logo.bmp");
    ui->repaint();
    QCOMPARE(ui->shownImage(), builtIn);

    // The temporary image at its current path; a missing file empties the box without a word.
    WriteGreyBmp(TempImagePath.get(), 200);
    ui->ShowImageFile();
    QCOMPARE(ui->ImageShown, 1);
    QCOMPARE(ui->shownImage().pixelColor(0, 0), QColor(200, 200, 200));
    WriteGreyBmp(TempImagePath.get(), 30); // a new capture rewrites the file
    ui->repaint();
    QCOMPARE(ui->shownImage().pixelColor(0, 0), QColor(30, 30, 30));
    QTest::keyClick(ui.dialog.get(), Qt::Key_W, Qt::ControlModifier); // path moves to the cache
    ui->ShowImageFile();
    // The shortcut changed TempImagePath and nothing has been written at the new path, so the box
    // is empty even though the earlier file was shown a moment ago.
    QVERIFY(ui->shownImage().isNull());
    QVERIFY(ui.questions->messages.size() == 1); // only the Ctrl+W notice
}

void DialogDisplayTest::dragByBackgroundMovesTheWindow() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    const QPoint before = ui->pos();
    // The point must lie on the bare dialog, because a child control there would receive the press
    // in its place. The childAt() check guards this against layout changes.
    const QPoint background(5, ui->height() - 3); // no control there
    QVERIFY(ui->childAt(background) == nullptr);
    QTest::mousePress(ui.dialog.get(), Qt::LeftButton, {}, background);
    // A move is not caused by a button, so the button argument is NoButton, while the held left
    // button goes into the buttons state. The global position is worked out before the window
    // moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(background + QPoint(40, 25)),
                     QPointF(ui->mapToGlobal(background + QPoint(40, 25))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(ui.dialog.get(), &move);
    // The window has moved by now, so this local point lies 80, 50 from the press on the screen.
    // The expected shift is still 40, 25, which means the release itself must not move the window.
    QTest::mouseRelease(ui.dialog.get(), Qt::LeftButton, {}, background + QPoint(40, 25));
    QCOMPARE(ui->pos(), before + QPoint(40, 25));
}

void DialogDisplayTest::hexEditAcceptsHexOnlyInUpperCase() {
    Sandbox sandbox;
    DialogUnderTest ui;
    auto *edit = ui->controlAs<QLineEdit>(1044);
    // The field starts with eight characters, its full length, so it has to be emptied before
    // typed keys can be accepted.
    edit->clear();
    edit->setFocus();
    // Traced key by key: 0 stays, x is refused, 1 stays, f becomes F, G and - are refused, then
    // aBcde becomes ABCDE. That makes eight characters, so the final f99 is dropped.
    QTest::keyClicks(edit, "0x1fG-aBcdef99");
    QCOMPARE(edit->text(), QString("01FABCDE"));
}

// Bad input splits in two: a letter outside the hex range fails with a warning, any other
// character fails silently. Empty text counts as 0 and succeeds. Nine digits keep the low 32 bits,
// so 123456789 gives 23456789.
void DialogDisplayTest::parseHex_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("warnings");
    QTest::newRow("upper") << "5A3C9E71" << 0 << 0x5A3C9E71u << 0;
    QTest::newRow("lower") << "ffffffff" << 0 << 0xFFFFFFFFu << 0;
    QTest::newRow("empty") << "" << 0 << 0u << 0;
    QTest::newRow("wraps past 32 bits") << "123456789" << 0 << 0x23456789u << 0;
    QTest::newRow("letter beyond F warns") << "5A3C9E7G" << -1 << 0u << 1;
    QTest::newRow("lower letter beyond f warns") << "zz" << -1 << 0u << 1;
    QTest::newRow("other character, no warning") << "12-4" << -1 << 0u << 0;
    QTest::newRow("blank, no warning") << "12 4" << -1 << 0u << 0;
}

void DialogDisplayTest::parseHex() {
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(uint, value);
    QFETCH(int, warnings);
    ScriptedQuestions questions;
    std::uint32_t parsed = 0;
    QCOMPARE(ParseHex(text, &parsed, &questions), result);
    // The output is compared on success alone; after a failure callers must go by the result, not
    // by the value.
    if (result == 0)
        QCOMPARE(parsed, value);
    QCOMPARE(int(questions.messages.size()), warnings);
    if (warnings) {
        QCOMPARE(questions.messages[0].text, QString("please input a valid hex data!"));
        QCOMPARE(questions.messages[0].title, QString("input error"));
    }
}

// Direction 0 turns an index into a multiple and direction 1 turns it back: index 3 gives 6, and
// multiple 6 gives 3. Unknown input falls back to the first entry, so index 5 gives multiple 1 and
// multiple 3 gives index 0.
void DialogDisplayTest::convertBaud_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("expected");
    const int multiples[] = {1, 2, 4, 6, 12};
    for (int i = 0; i < 5; ++i) {
        QTest::addRow("index %d", i) << i << 0 << multiples[i];
        QTest::addRow("multiple %d", multiples[i]) << multiples[i] << 1 << i;
    }
    QTest::newRow("index -1") << -1 << 0 << 1;
    QTest::newRow("index 5") << 5 << 0 << 1;
    QTest::newRow("multiple 3") << 3 << 1 << 0;
    QTest::newRow("multiple 0") << 0 << 1 << 0;
}

void DialogDisplayTest::convertBaud() {
    QFETCH(int, value);
    QFETCH(int, direction);
    QFETCH(int, expected);
    QCOMPARE(ConvertBaud(value, direction), expected);
}

void DialogDisplayTest::flipImage() {
    std::vector<unsigned char> image(kImageBytes);
    for (int row = 0; row < kImageHeight; ++row)
        for (int col = 0; col < kImageWidth; ++col)
            image[row * kImageWidth + col] = static_cast<unsigned char>(row * 7 + col);
    const std::vector<unsigned char> original = image;
    FlipImageVertically(image.data(), 0);
    QVERIFY(image == original);
    FlipImageVertically(nullptr, 1); // no crash
    FlipImageVertically(image.data(), 1);
    // Row 0 must now equal the last original row, and so on, with the order inside each row
    // unchanged.
    for (int row = 0; row < kImageHeight; ++row)
        QVERIFY(std::equal(image.begin() + row * kImageWidth,
                           image.begin() + (row + 1) * kImageWidth,
                           original.begin() + (kImageHeight - 1 - row) * kImageWidth));
}

void DialogDisplayTest::tooltipsOnlyWhenEnabled() {
    Sandbox sandbox;
    DialogUnderTest ui;
    ui->show();
    QVERIFY(QTest::qWaitForWindowExposed(ui.dialog.get()));
    QWidget *capture = ui->control(2002);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(capture, &enter);
    // Waiting longer than the delay makes the empty text meaningful; checked earlier, it would be
    // empty even with tooltips on.
    QTest::qWait(ui->tooltips().delay() + 200);
    QVERIFY(ui->tooltips().shownText().isEmpty());
    QTest::keyClick(ui.dialog.get(), Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(ui.questions->messages.back().text, QString::fromUtf8("你已开启ToolTip提示条! √"));
    QApplication::sendEvent(capture, &enter);
    // The tip appears after its delay, so the comparison is retried. Switching tooltips off below
    // must clear the text at once and is checked without waiting.
    QTRY_COMPARE(ui->tooltips().shownText(), QString::fromUtf8("获取一枚指纹图像"));
    QTest::keyClick(ui.dialog.get(), Qt::Key_2, Qt::ControlModifier);
    QVERIFY(ui->tooltips().shownText().isEmpty());
}

QTEST_MAIN(DialogDisplayTest)
#include "tst_dialog_display.moc"
