// "@ DownImage": enrollment from an image file that the virtual module's own capture wrote; the
// stored template is then looked up with the library directly.
#include "tools_fixture.h"

#include "operations/last_image.h"
#include "operations/template_list.h"
#include "shell/operation_log.h"
#include "shell/program_state.h"
#include "tools/tool_entry_points.h"

#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>

using namespace pbtest;
using namespace toolstest;

namespace {

using Work = std::function<void(pb::ModuleLink &)>;

// Runs library calls on the selected module inside the program's frame.
void OnModule(CPrintBenchDlg &dialog, const Work &work) {
    dialog.session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        work(link);
        return std::optional<pb::OperationResult>();
    });
}

int CaptureFinger(pb::ModuleLink &link) {
    // Starts with the code that means another try, so the loop is entered at least once. Any other
    // code, success or error, ends it, and after 50 tries the 2 itself is returned.
    int code = 2;
    for (int attempt = 0; attempt < 50 && code == 2; ++attempt)
        code = PSGetImage(link.handle(), link.address());
    return code;
}

// A press of finger written to path by the library, as "Save Image" would write it.
bool WriteFingerImage(CPrintBenchDlg &dialog, VirtualModule &module, int finger,
                      const QString &path) {
    if (!module.control(QString("place %1").arg(finger)).startsWith("ok"))
        return false;
    // Stays at -99 when the capture or the upload fails, so that 0 can come only from a written
    // file.
    int written = -99;
    OnModule(dialog, [&](pb::ModuleLink &link) {
        // 256 x 288 pixels of one byte each.
        std::vector<unsigned char> image(73728);
        int length = 0;
        if (CaptureFinger(link) == 0 &&
            PSUpImage(link.handle(), link.address(), image.data(), &length) == 0)
            written = PSImgData2BMP(image.data(), QFile::encodeName(path).constData());
    });
    // The lift stands first in the condition, so the finger is taken away even when the image was
    // not written. A finger left in place could be picked up by a later capture.
    return module.control("lift").startsWith("ok") && written == 0;
}

// A new press of finger searched in the whole library: the result code and the page found.
int SearchFinger(CPrintBenchDlg &dialog, VirtualModule &module, int finger, int *page) {
    module.control(QString("place %1").arg(finger));
    int code = -99;
    OnModule(dialog, [&](pb::ModuleLink &link) {
        int score = 0;
        // Each step runs only after the one before it returned 0, and code keeps the result of the
        // first that failed. page is handed to PSSearch alone, so it keeps its old value if the
        // capture or PSGenChar fails.
        if ((code = CaptureFinger(link)) == 0 &&
            (code = PSGenChar(link.handle(), link.address(), 1)) == 0)
            code = PSSearch(link.handle(), link.address(), 1, 0, 1000, page, &score);
    });
    module.control("lift");
    return code;
}

int TemplateCount(CPrintBenchDlg &dialog) {
    int count = -1;
    OnModule(dialog, [&](pb::ModuleLink &link) {
        // Set back to -1 on an error, so that a failed call is not mistaken for an empty library,
        // which counts 0.
        if (PSTemplateNum(link.handle(), link.address(), &count) != 0)
            count = -1;
    });
    return count;
}

QStringList ListedPages(CPrintBenchDlg &dialog) {
    auto *list = dialog.controlAs<QTableWidget>(1038);
    QStringList pages;
    // Pages are returned in the order of the rows, as text. A page that is listed twice appears
    // twice, which lets the tests notice a double row.
    for (int row = 0; row < list->rowCount(); ++row)
        pages << list->item(row, 0)->text();
    return pages;
}

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ImageDownloadTest : public QObject {
    Q_OBJECT
  private slots:
    void enrollsFromAnImageFile_data();
    void enrollsFromAnImageFile();
    void listedPage_data();
    void listedPage();
    void endsEarly_data();
    void endsEarly();
    void noDeviceSelected();
};

// The third row uses a smaller library of 120 pages, the one case in which FGTemplate.dat is
// expected to hold data.
void ImageDownloadTest::enrollsFromAnImageFile_data() {
    QTest::addColumn<bool>("serial");
    QTest::addColumn<int>("capacity");
    QTest::newRow("USB") << false << 1000;
    QTest::newRow("COM") << true << 1000;
    QTest::newRow("USB, a library the program lists itself") << false << 120;
}

void ImageDownloadTest::enrollsFromAnImageFile() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    QFETCH(int, capacity);
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(
        OpenModule(sandbox, module, ui, serial, &error, {"--capacity", QString::number(capacity)}),
        qPrintable(error));
    const QString image = sandbox.path("finger2.bmp");
    QVERIFY(WriteFingerImage(*ui.dialog, module, 2, image));
    ui->session().SetNextPageId(3);
    ui.questions->paths = {image};
    ui.questions->pageAnswers = {7};
    ui->LogEnabled = true;
    pb::DownloadImageTemplate(ContextOf(*ui.dialog));
    ui->LogEnabled = false;

    QCOMPARE(ui->ControlText(1010), QString("Success to download!"));
    QCOMPARE(ui->InfoSuccess, 1);
    QCOMPARE(ui.questions->offeredPages, std::vector<int>{3});
    QCOMPARE(ListedPages(*ui.dialog), QStringList{"7"});
    QCOMPARE(ui->session().NextPageId(), 8);
    QCOMPARE(ui->ImageShown, 1);
    // The image box and the temporary image show the file's picture the right way up.
    const QImage source = QImage(image).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(source != source.mirrored(false, true));
    QVERIFY(ui->shownImage().convertToFormat(QImage::Format_Grayscale8) == source);
    QVERIFY(QImage(TempImagePath.get()).convertToFormat(QImage::Format_Grayscale8) == source);
    QVERIFY(ui.questions->questions.isEmpty());
    QCOMPARE(ReadFile("FGTemplate.dat"),
             capacity == 120 ? QByteArray("\x00\x07", 2) : QByteArray());

    // Both info texts went to the operation log of the day, one entry each.
    const QString log = QString::fromUtf8(ReadFile(pb::LogFilePath(QDate::currentDate())));
    QCOMPARE(log.count(QRegularExpression(R"(\n\[\d{6} \d{6}\]: Downloading\.\.\.\n)")), 1);
    QCOMPARE(log.count(QRegularExpression(R"(\n\[\d{6} \d{6}\]: Success to download!\n)")), 1);

    QCOMPARE(TemplateCount(*ui.dialog), 1);
    int page = -1;
    QCOMPARE(SearchFinger(*ui.dialog, module, 2, &page), 0);
    QCOMPARE(page, 7);
    // Another finger is not taken for the stored one.
    QVERIFY(SearchFinger(*ui.dialog, module, 5, &page) != 0);
}

// With the box ticked the page is replaced without a question. Without it one question is asked,
// and only Yes lets the download store its template.
void ImageDownloadTest::listedPage_data() {
    QTest::addColumn<bool>("replaceTicked");
    QTest::addColumn<int>("yes");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("stored");
    QTest::newRow("ReplaceMB ticked") << true << 0 << 0 << true;
    QTest::newRow("overwrite answered Yes") << false << 1 << 1 << true;
    QTest::newRow("overwrite answered No") << false << 0 << 1 << false;
}

void ImageDownloadTest::listedPage() {
    REQUIRE_VMODULE();
    QFETCH(bool, replaceTicked);
    QFETCH(int, yes);
    QFETCH(int, questions);
    QFETCH(bool, stored);
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module, ui, false, &error), qPrintable(error));
    // Page 7 holds finger 1; the image shows finger 2.
    QVERIFY(module.control("place 1").startsWith("ok"));
    QVERIFY(StoreFingerTemplates(*ui.dialog, {7}));
    QVERIFY(module.control("lift").startsWith("ok"));
    pb::RefreshTemplateList(ContextOf(*ui.dialog));
    QCOMPARE(ListedPages(*ui.dialog), QStringList{"7"});
    const QString image = sandbox.path("finger2.bmp");
    QVERIFY(WriteFingerImage(*ui.dialog, module, 2, image));

    ui->controlAs<QCheckBox>(1059)->setChecked(replaceTicked);
    ui.questions->yesAnswers = yes;
    ui.questions->paths = {image};
    ui.questions->pageAnswers = {7};
    pb::DownloadImageTemplate(ContextOf(*ui.dialog));

    QCOMPARE(ui.questions->questions.size(), questions);
    if (questions > 0)
        QCOMPARE(ui.questions->questions.first(),
                 QString("The address has user! do you want to overwrite?"));
    QCOMPARE(ListedPages(*ui.dialog), QStringList{"7"}); // never a second row
    QCOMPARE(ui->session().NextPageId(), stored ? 8 : 7);
    QCOMPARE(ui->ControlText(1010),
             stored ? QString("Success to download!") : QString("Downloading..."));
    int page = -1;
    const int found = SearchFinger(*ui.dialog, module, 2, &page);
    if (stored) {
        QCOMPARE(found, 0);
        QCOMPARE(page, 7);
    } else {
        QVERIFY(found != 0);
        QCOMPARE(SearchFinger(*ui.dialog, module, 1, &page), 0);
        QCOMPARE(page, 7);
    }
}

void ImageDownloadTest::endsEarly_data() {
    QTest::addColumn<QString>("file");     // "image", "short", "missing" or "" (chooser cancelled)
    QTest::addColumn<QList<int>>("pages"); // start-page answers; empty = Cancel
    QTest::addColumn<int>("failure");      // library code whose text is shown, 0 = none
    QTest::addColumn<QString>("info");     // the info text when failure is 0
    QTest::addColumn<bool>("pageAsked");
    QTest::newRow("chooser cancelled") << "" << QList<int>{} << 0 << "" << false;
    QTest::newRow("missing file") << "missing" << QList<int>{} << -7 << "" << false;
    QTest::newRow("one byte short") << "short" << QList<int>{} << -7 << "" << false;
    // The file itself is good here, so the download gets as far as the page question. That is why
    // "Downloading..." is expected and one page is offered.
    QTest::newRow("page cancelled") << "image" << QList<int>{} << 0 << "Downloading..." << true;
}

void ImageDownloadTest::endsEarly() {
    REQUIRE_VMODULE();
    QFETCH(QString, file);
    QFETCH(QList<int>, pages);
    QFETCH(int, failure);
    QFETCH(QString, info);
    QFETCH(bool, pageAsked);
    Sandbox sandbox;
    VirtualModule module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module, ui, false, &error), qPrintable(error));
    const QString image = sandbox.path("image.bmp");
    QVERIFY(WriteFingerImage(*ui.dialog, module, 2, image));
    if (file == "short") {
        QFile bmp(image);
        QVERIFY(bmp.resize(74805));
    }
    const QString before = ui->ControlText(1010);
    const ImageStore::Image marker = [] {
        ImageStore::Image image;
        image.fill(77);
        return image;
    }();
    ui->session().LastImage().store(marker.data(), 12345, pb::ImageLayout::Full);
    ui->session().SetNextPageId(4);
    if (!file.isEmpty())
        ui.questions->paths = {file == "missing" ? sandbox.path("none.bmp") : image};
    for (int page : pages)
        ui.questions->pageAnswers.push_back(page);
    pb::DownloadImageTemplate(ContextOf(*ui.dialog));

    if (failure != 0) {
        QCOMPARE(ui->ControlText(1010), LibraryText(failure));
        QCOMPARE(ui->InfoSuccess, 0);
        // A file that cannot be loaded leaves the program's last image alone.
        QVERIFY(ui->session().LastImage().copy() == marker);
        QCOMPARE(ui->session().LastImage().length(), 12345);
    } else {
        QCOMPARE(ui->ControlText(1010), info.isEmpty() ? before : info);
    }
    QCOMPARE(ui.questions->offeredPages.size(), size_t(pageAsked ? 1 : 0));
    QCOMPARE(ui->session().NextPageId(), 4);
    QVERIFY(ListedPages(*ui.dialog).isEmpty());
    QCOMPARE(TemplateCount(*ui.dialog), 0);
}

void ImageDownloadTest::noDeviceSelected() {
    Sandbox sandbox;
    ToolDialog ui;
    ui.questions->paths = {sandbox.path("image.bmp")};
    pb::DownloadImageTemplate(ContextOf(*ui.dialog));
    QCOMPARE(ui->ControlText(1010), QString("Please choose a device to operate. "));
    QCOMPARE(ui->InfoSuccess, 0);
    QCOMPARE(ui.questions->paths.size(), size_t(1)); // no file chooser
}

QTEST_MAIN(ImageDownloadTest)
#include "tst_image_download.moc"
