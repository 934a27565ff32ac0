// The 225 x 313 converter on small crafted images, and the "@ ImageChange" steps with their
// messages and the file they write.
#include "tools_fixture.h"

#include "tools/image_conversion.h"
#include "tools/tool_entry_points.h"

#include <QFile>
#include <QTest>
#include <functional>

using namespace pbtest;
using namespace toolstest;
using pb::kUruHeight;
using pb::kUruWidth;

namespace {

// Fields stand in the byte order of a BMP pixel, and the defaults make Bgr{} black. For 8-bit
// files blue alone is used, as the palette index.
struct Bgr {
    int blue = 0, green = 0, red = 0;
};

// A BMP of the given form. pixel(x, fileRow) gives the colour of each pixel, rows in file order
// (file row 0 is the image's bottom row). 8-bit files carry a grey palette and their pixel rows
// at 1078, the others at 54.
QByteArray CraftBmp(int bits, int width, int height, const std::function<Bgr(int, int)> &pixel,
                    int compression = 0) {
    const int paletteBytes = bits == 8 ? 1024 : 0;
    const int offset = 54 + paletteBytes;
    // BMP rows are padded to a multiple of 4 bytes: 225 pixels take 228 bytes at 8 bits, 676 at 24
    // bits, and 900 at 32 bits, where no padding is needed.
    const int stride = (width * bits + 31) / 32 * 4;
    // The zero fill supplies the header fields not set below, the fourth byte of the palette
    // entries and the row padding.
    QByteArray file(offset + stride * height, '\0');
    // Writes the low byte first whatever the host's byte order: 1078 (0x436) in 4 bytes becomes 36
    // 04 00 00.
    auto le = [&](int at, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            file[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    file[0] = 'B';
    file[1] = 'M';
    le(2, file.size(), 4);
    le(10, offset, 4);
    le(14, 40, 4);
    le(18, width, 4);
    // A positive height marks the rows as stored bottom-up, which is why file row 0 is the bottom
    // of the image.
    le(22, height, 4);
    le(26, 1, 2);
    le(28, bits, 2);
    le(30, compression, 4);
    // Entry i is the grey (i, i, i), so a pixel's index is also its grey value.
    for (int i = 0; i < paletteBytes / 4; ++i)
        for (int c = 0; c < 3; ++c)
            file[54 + 4 * i + c] = char(i);
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) {
            const Bgr p = pixel(x, row);
            char *at = file.data() + offset + row * stride + x * (bits / 8);
            if (bits == 8) {
                at[0] = char(p.blue);
            } else {
                at[0] = char(p.blue);
                at[1] = char(p.green);
                at[2] = char(p.red);
                if (bits == 32)
                    at[3] = char(0x5A); // the reserved byte is not part of the grey value
            }
        }
    return file;
}

// The check macros return without a value on failure, so this helper has to be void. Opening for
// writing truncates a file that is already there.
void WriteFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened reads as empty, so the size checks of the caller fail on it.
QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Goes from the highest byte down, so 3E 04 00 00 gives 0x43E = 1086. The cast to quint8 keeps
// bytes from 0x80 up from being sign-extended. Four bytes must exist from the given offset.
quint32 Le32(const QByteArray &bytes, int at) {
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// An expected exception to the uniform value of a converted image, in the coordinates of the 256 x
// 288 result.
struct Spot {
    int row, column, value;
};

} // namespace

// Test data columns are stored as QVariant, which needs these types declared at global scope. The
// comma in the signature is inside parentheses, so the macro still sees one argument.
Q_DECLARE_METATYPE(std::function<Bgr(int, int)>)
Q_DECLARE_METATYPE(QList<Spot>)

class ImageConversionTest : public QObject {
    Q_OBJECT
  private slots:
    void convertsCraftedPixels_data();
    void convertsCraftedPixels();
    void writerLaysOutTheFile();
    void refusedSources_data();
    void refusedSources();
    void convertedFileIsWrittenWhole();
    void saveChoices_data();
    void saveChoices();
};

void ImageConversionTest::convertsCraftedPixels_data() {
    QTest::addColumn<int>("bits");
    QTest::addColumn<std::function<Bgr(int, int)>>("pixel");
    QTest::addColumn<int>("inner");         // the value of every converted pixel but the spots
    QTest::addColumn<QList<Spot>>("spots"); // top row first, as the module image
    // The source's top image row is the 8-bit file's last row; the 32-bit rows are taken in file
    // order, so there the file's first row takes that place.
    const int top8 = kUruHeight - 1;
    // One white pixel in the source's middle column (112 of 0 to 224) spreads over three columns
    // around the middle of the 256 wide result. It lands in row 286, next to the bottom edge,
    // because the top of the source comes out at the bottom.
    const QList<Spot> whitePixelSpots = {{286, 126, 19}, {286, 127, 121}, {286, 128, 33}};
    QTest::newRow("8-bit black") << 8
                                 << std::function<Bgr(int, int)>([](int, int) { return Bgr{}; })
                                 << 0 << QList<Spot>{};
    // Blue is the palette index here, so Bgr{255, 0, 0} is white and not blue.
    QTest::newRow("8-bit white pixel in the top row")
        << 8 << std::function<Bgr(int, int)>([top8](int x, int row) {
               return x == 112 && row == top8 ? Bgr{255, 0, 0} : Bgr{};
           })
        << 0 << whitePixelSpots;
    // (255 + 255 + 255) / 3 = 255, the same grey as the 8-bit case, so the same three spots are
    // expected although the pixel sits at the other end of the file.
    QTest::newRow("32-bit white pixel in the first file row")
        << 32 << std::function<Bgr(int, int)>([](int x, int row) {
               return x == 112 && row == 0 ? Bgr{255, 255, 255} : Bgr{};
           })
        << 0 << whitePixelSpots;
    // (10 + 20 + 32) / 3 = 20.67: the grey value is rounded down.
    QTest::newRow("32-bit uniform colour") << 32 << std::function<Bgr(int, int)>([](int, int) {
        return Bgr{10, 20, 32};
    }) << 20 << QList<Spot>{};
}

void ImageConversionTest::convertsCraftedPixels() {
    QFETCH(int, bits);
    QFETCH(std::function<Bgr(int, int)>, pixel);
    QFETCH(int, inner);
    QFETCH(QList<Spot>, spots);
    Sandbox sandbox;
    const QString path = sandbox.path("source.bmp");
    WriteFile(path, CraftBmp(bits, kUruWidth, kUruHeight, pixel));
    pb::UruSource source;
    QCOMPARE(int(pb::ReadUruImage(path, &source)), int(pb::UruReadResult::Ok));
    const std::vector<unsigned char> output = pb::ConvertUruToModuleImage(source.pixels.data());
    QCOMPARE(int(output.size()), 256 * 288);
    int wrong = 0;
    for (int row = 0; row < 288; ++row)
        for (int x = 0; x < 256; ++x) {
            // The first and last rows are expected white whatever the source holds; between them
            // the uniform value must reach right to the side edges.
            int expected = (row == 0 || row == 287) ? 255 : inner;
            for (const Spot &spot : spots)
                if (spot.row == row && spot.column == x)
                    expected = spot.value;
            // The counter rises for each wrong pixel, but the first five alone are printed, so a
            // broken conversion does not flood the log with up to 73728 warnings.
            if (output[row * 256 + x] != expected && wrong++ < 5)
                qWarning("row %d column %d: %d, expected %d", row, x, output[row * 256 + x],
                         expected);
        }
    QCOMPARE(wrong, 0);
}

void ImageConversionTest::writerLaysOutTheFile() {
    // A 3 x 2 image shows the row order and the padding of short rows.
    const unsigned char image[] = {1, 2, 3, 4, 5, 6};
    const QByteArray file = pb::EncodeGreyBmp(image, 3, 2);
    // A row of 3 bytes is padded to 4, so two rows take 8 bytes after the 1078 of headers and
    // palette.
    QCOMPARE(file.size(), 1078 + 8);
    QCOMPARE(file.left(2), QByteArray("BM"));
    const QList<QPair<int, quint32>> fields = {{2, 1086}, {6, 0},  {10, 1078}, {14, 40},
                                               {18, 3},   {22, 2}, {30, 0},    {34, 8},
                                               {38, 0},   {42, 0}, {46, 0},    {50, 0}};
    for (const auto &[at, value] : fields)
        QVERIFY2(Le32(file, at) == value, qPrintable(QString("offset %1").arg(at)));
    // The fields at 26 and 28 are 16 bits wide, so they are put together from two bytes; Le32
    // would mix them into one value.
    QCOMPARE(quint8(file[26]) | quint8(file[27]) << 8, 1);
    QCOMPARE(quint8(file[28]) | quint8(file[29]) << 8, 8);
    for (int i = 0; i < 256; ++i)
        QVERIFY(file.mid(54 + 4 * i, 4) == (QByteArray(3, char(i)) + QByteArray(1, 0)));
    // The lower row (4, 5, 6) comes first, and the writer pads with 0xFF, unlike CraftBmp, which
    // leaves zeros.
    QCOMPARE(file.mid(1078), QByteArray("\x04\x05\x06\xff\x01\x02\x03\xff", 8));
    QVERIFY(pb::EncodeGreyBmp(image, 0, 2).isEmpty());
    QVERIFY(pb::EncodeGreyBmp(nullptr, 3, 2).isEmpty());
}

void ImageConversionTest::refusedSources_data() {
    QTest::addColumn<QByteArray>("content"); // empty = no file at all
    QTest::addColumn<QString>("message");
    const auto black = [](int, int) { return Bgr{}; };
    // The two placeholders take the width and the height of the refused image, in that order.
    const QString sizeMessage =
        QString::fromUtf8("Err：图像尺寸错误(不是225*313) .1\r\n\r\n此图像尺寸为:%1 * %2");
    const QString loadData = QString::fromUtf8("Err：加载图像数据错误! .1");
    QTest::newRow("no file") << QByteArray() << QString::fromUtf8("Err：加载图像错误! .1");
    // The length is given explicitly because the array holds NUL bytes. Eight bytes end well
    // before the width at offset 18.
    QTest::newRow("too short for a size")
        << QByteArray("BM\0\0\0\0\0\0", 8) << QString::fromUtf8("Err：加载图像错误! .1");
    QTest::newRow("256 x 288") << CraftBmp(8, 256, 288, black) << sizeMessage.arg(256).arg(288);
    // The right numbers the wrong way round are refused too: the image is not turned to fit.
    QTest::newRow("313 x 225") << CraftBmp(8, 313, 225, black) << sizeMessage.arg(313).arg(225);
    // From here on the size is right, so the refusal concerns the pixel data and carries the other
    // message.
    QTest::newRow("24 bits") << CraftBmp(24, kUruWidth, kUruHeight, black) << loadData;
    QTest::newRow("32 bits with bit fields")
        << CraftBmp(32, kUruWidth, kUruHeight, black, 3) << loadData;
    // 312 full rows of 228 bytes and 224 of the last row's 225 pixels: one pixel is missing, not
    // merely padding.
    QTest::newRow("8 bits, rows cut short")
        << CraftBmp(8, kUruWidth, kUruHeight, black).left(1078 + 312 * 228 + 224) << loadData;
    // Rows have no padding at 32 bits, so the missing byte is the last pixel's reserved one. It
    // does not count towards the grey value, yet the file is still refused.
    QTest::newRow("32 bits, rows cut short")
        << CraftBmp(32, kUruWidth, kUruHeight, black).left(54 + 225 * 313 * 4 - 1) << loadData;
}

void ImageConversionTest::refusedSources() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    Sandbox sandbox;
    ToolDialog ui;
    const QString source = sandbox.path("a.bmp");
    if (!content.isEmpty())
        WriteFile(source, content);
    // The second path would answer the save chooser. It is scripted so that a conversion that
    // wrongly went on would leave an out.bmp for the last check to find.
    ui.questions->paths = {source, sandbox.path("out.bmp")};
    pb::ConvertUruImage(ContextOf(*ui.dialog));
    QCOMPARE(ui.questions->messageTexts(), QStringList{message});
    QVERIFY(ui.questions->suggestedNames.isEmpty()); // no save chooser
    QVERIFY(!QFile::exists(sandbox.path("out.bmp")));
}

void ImageConversionTest::convertedFileIsWrittenWhole() {
    Sandbox sandbox;
    ToolDialog ui;
    const QString source = sandbox.path("a.bmp");
    // Column x of the top image row holds x; the rest is black.
    WriteFile(source, CraftBmp(8, kUruWidth, kUruHeight, [](int x, int row) {
                  return row == kUruHeight - 1 ? Bgr{x, 0, 0} : Bgr{};
              }));
    const QString target = sandbox.path("converted.bmp");
    // The target already exists, so the size check below also shows that the old content was
    // replaced.
    WriteFile(target, "an older file of another size");
    ui.questions->paths = {source, target};
    pb::ConvertUruImage(ContextOf(*ui.dialog));
    QCOMPARE(ui.questions->messageTexts(), QStringList{QString::fromUtf8("转换成功!")});
    QCOMPARE(ui.questions->messages.front().icon, pb::MessageIcon::None);
    QCOMPARE(ui.questions->suggestedNames.size(), 1);
    QCOMPARE(QFileInfo(ui.questions->suggestedNames.first()).fileName(), QString("FPC_a.bmp"));

    pb::UruSource read;
    QCOMPARE(int(pb::ReadUruImage(source, &read)), int(pb::UruReadResult::Ok));
    // The expected pixels come from the same reader and converter, so this test covers how they
    // are laid out in the file; convertsCraftedPixels covers their values.
    const std::vector<unsigned char> image = pb::ConvertUruToModuleImage(read.pixels.data());
    const QByteArray file = ReadFile(target);
    // 1078 bytes of headers and palette and 256 x 288 = 73728 pixels make 74806; a width of 256
    // needs no padding.
    QCOMPARE(file.size(), 74806);
    QCOMPARE(Le32(file, 2), quint32(74806));
    QCOMPARE(Le32(file, 34), quint32(73728));
    QCOMPARE(Le32(file, 22), quint32(288));
    // Bottom row first: the module image's row r sits at 1078 + (287 - r) * 256.
    bool rowsMatch = true;
    for (int r = 0; r < 288 && rowsMatch; ++r)
        rowsMatch = file.mid(1078 + (287 - r) * 256, 256) ==
                    QByteArray(reinterpret_cast<const char *>(image.data()) + r * 256, 256);
    QVERIFY(rowsMatch);
    // The source's top row came out next to the bottom edge: row 286 carries the ramp.
    QVERIFY(image[286 * 256 + 200] > image[286 * 256 + 20]);
    // The next row inwards is still black, so the source's top row reaches no further than row
    // 286.
    QCOMPARE(int(image[285 * 256 + 200]), 0);
}

void ImageConversionTest::saveChoices_data() {
    QTest::addColumn<QString>("target"); // relative to the sandbox; empty = Cancel
    QTest::addColumn<QString>("written");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("cancelled") << QString() << QString() << QStringList{};
    QTest::newRow("no extension") << "out"
                                  << "out.bmp" << QStringList{QString::fromUtf8("转换成功!")};
    QTest::newRow("missing folder") << "missing/out.bmp" << QString()
                                    << QStringList{QString::fromUtf8("Err：保存图像错误! .1")};
}

void ImageConversionTest::saveChoices() {
    QFETCH(QString, target);
    QFETCH(QString, written);
    QFETCH(QStringList, messages);
    Sandbox sandbox;
    ToolDialog ui;
    const QString source = sandbox.path("a.bmp");
    WriteFile(source, CraftBmp(8, kUruWidth, kUruHeight, [](int, int) { return Bgr{}; }));
    // Cancel has to stay an empty string: passing an empty name through sandbox.path() would not
    // give the chooser's Cancel answer.
    ui.questions->paths = {source, target.isEmpty() ? QString() : sandbox.path(target)};
    pb::ConvertUruImage(ContextOf(*ui.dialog));
    QCOMPARE(ui.questions->messageTexts(), messages);
    // The source is taken out of the listing, so whatever .bmp remains was written by the
    // conversion, also under an unexpected name.
    QStringList files = QDir(sandbox.path({})).entryList({"*.bmp"}, QDir::Files);
    files.removeAll("a.bmp");
    QCOMPARE(files, written.isEmpty() ? QStringList{} : QStringList{written});
    if (!written.isEmpty())
        QCOMPARE(QFileInfo(sandbox.path(written)).size(), qint64(74806));
    // Neither a failed nor a successful save may leave a temporary file behind. Hidden files have
    // to be asked for, as QDir leaves them out otherwise.
    QVERIFY(
        QDir(sandbox.path({})).entryList({"*.tmp", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

QTEST_MAIN(ImageConversionTest)
#include "tst_image_conversion.moc"
