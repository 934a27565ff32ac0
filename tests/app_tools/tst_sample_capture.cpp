// The sample collection dialog: its texts and checks without a module, and captures into real
// files from a virtual module's finger.
#include "tools_fixture.h"

#include "shell/program_state.h"
#include "tools/sample_capture_dialog.h"
#include "tools/tool_entry_points.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace pbtest;
using namespace toolstest;

namespace {

// Drives the sample collection dialog through its control ids, the way a user would. The text and
// box tests build the dialog alone on a handle with no module, while the capture tests open a
// virtual module, let WithSampleDialog run their steps inside the open dialog, and afterwards
// check the files on disk and the scripted questions. SetText, Press and WaitIdle are the moves
// those steps are made of. LanguageId and ImageFlipCorrection are shared with the program, so a
// test that changes one of them puts it back.
constexpr int kSampleFileBytes = 74806;

// A failed QVERIFY returns from this helper only. The test is marked as failed, but the caller's
// next line still runs.
void SetText(pb::SampleCaptureDialog &dialog, int id, const QString &text) {
    auto *edit = qobject_cast<QLineEdit *>(dialog.control(id));
    QVERIFY(edit != nullptr);
    edit->setText(text);
}

// The enabled check matters because click() on a disabled button silently does nothing, and the
// caller would then go on to check a state that no press had produced.
void Press(pb::SampleCaptureDialog &dialog, int id) {
    auto *button = qobject_cast<QPushButton *>(dialog.control(id));
    QVERIFY2(button != nullptr && button->isEnabled(),
             qPrintable(QString("button %1 is not available").arg(id)));
    button->click();
}

// qWaitFor handles events between its polls, so the dialog can finish its capture while the test
// waits here. The result is false when the limit runs out, so callers wrap the call in QVERIFY.
bool WaitIdle(pb::SampleCaptureDialog &dialog) {
    // A limit against a hang only; captures from the virtual module take milliseconds.
    return QTest::qWaitFor([&] { return !dialog.busy(); }, 60000);
}

// Opens the dialog through the button's entry point and runs steps on it; the dialog is closed
// afterwards whatever the steps did. False when no dialog opened.
bool WithSampleDialog(CPrintBenchDlg &main,
                      const std::function<void(pb::SampleCaptureDialog &)> &steps) {
    bool opened = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &main, [&] {
        auto *dialog = main.findChild<pb::SampleCaptureDialog *>();
        if (dialog == nullptr)
            return;
        opened = true;
        steps(*dialog);
        if (dialog->busy()) {
            qobject_cast<QPushButton *>(dialog->control(2003))->click();
            WaitIdle(*dialog);
        }
        dialog->done(QDialog::Rejected);
    });
    timer.start(0);
    pb::OpenSampleCapture(ContextOf(main));
    timer.stop();
    return opened;
}

// Sorted by name, so expected lists have to be in name order too: 56.bmp comes after 000059.bmp.
// Only files count, so a folder called 000000.bmp is left out, and a folder that does not exist
// gives an empty list.
QStringList BmpFiles(const QString &folder) {
    return QDir(folder).entryList({"*.bmp"}, QDir::Files, QDir::Name);
}

// Every listed file is a whole 256 x 288 image as the library writes it.
void CheckSampleFiles(const QString &folder, const QStringList &names) {
    for (const QString &name : names) {
        const QString path = folder + "/" + name;
        // 256 x 288 is 73728 pixels. At one byte each that leaves 1078 of the 74806 bytes, which
        // is a BMP's 14 + 40 header bytes and a palette of 256 entries of 4 bytes. A missing file
        // has size 0 and fails here as well.
        QCOMPARE(QFileInfo(path).size(), qint64(kSampleFileBytes));
        QCOMPARE(QImage(path).size(), QSize(256, 288));
    }
}

// The capture tests declare this before their ToolDialog. Locals are destroyed in reverse order,
// so the dialog goes first and the module process is still there while it does.
struct Module {
    VirtualModule process;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row, so a new test has to be declared here to run
// at all.
class SampleCaptureTest : public QObject {
    Q_OBJECT
  private slots:
    void textsInBothLanguages_data();
    void textsInBothLanguages();
    void startChecksItsBoxes_data();
    void startChecksItsBoxes();
    void folderChooser_data();
    void folderChooser();
    void noDeviceSelected();
    void continuousCapture_data();
    void continuousCapture();
    void cancelWhileWaitingForAFinger_data();
    void cancelWhileWaitingForAFinger();
    void singleCapture_data();
    void singleCapture();
    void flipCorrection();
    void repaintBringsBackTheLogo();
    void moduleGoneWhileWaiting();
};

// Each string splits into 13 texts, the title and 12 controls, so a text must not hold the
// separator itself. Blanks before a separator belong to the text and are compared too.
void SampleCaptureTest::textsInBothLanguages_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("texts"); // title, then the controls below in order
    QTest::newRow("Chinese") << 2052
                             << QString::fromUtf8(
                                    "采集样本|每根手指样本个数: |指纹库路径:|连续采集图像|"
                                    "图像编号:|采集单幅图像|图像编号:|...|开始采集|"
                                    "取消|采集|取消|退出")
                                    .split('|');
    QTest::newRow("English") << 1033
                             << QString("Capture fingerprint|Each finger number: |Fingerprint "
                                        "database path:|Continuous Capture|FG_Number:|Capture "
                                        "One|FG_Number:|...|Start Capture|Cancel|Capture|"
                                        "Cancel|Exit")
                                    .split('|');
}

void SampleCaptureTest::textsInBothLanguages() {
    QFETCH(int, language);
    QFETCH(QStringList, texts);
    Sandbox sandbox;
    ToolQuestions questions;
    // The language is needed only while the dialog is built. It goes back before the first check,
    // because a failed QCOMPARE leaves the function at once and would carry the language into
    // later rows.
    const int previous = LanguageId.exchange(language);
    pb::SampleCaptureDialog dialog(nullptr, 0xFFFFFFFF, questions);
    LanguageId = previous;
    // takeFirst also removes the title, so that texts[0] now belongs to control 1001 and both
    // lists share one index below.
    QCOMPARE(dialog.windowTitle(), texts.takeFirst());
    const QList<int> ids = {1001, 1002, 1003, 1004, 1005, 1006, 2001, 2002, 2003, 2004, 2005, 2};
    for (int i = 0; i < ids.size(); ++i)
        QCOMPARE(dialog.text(ids[i]), texts[i]);
    // Start values and the idle state.
    QCOMPARE(dialog.text(1058), QString("5"));
    QCOMPARE(dialog.text(1061), sandbox.programFolder());
    QCOMPARE(dialog.text(1062), QString("000000"));
    QCOMPARE(dialog.text(1063), QString("000000"));
    // While idle, the folder chooser, both start buttons and Exit can be used, and the two Cancel
    // buttons cannot.
    for (int id : {2001, 2002, 2004, 2})
        QVERIFY2(dialog.control(id)->isEnabled(), qPrintable(QString::number(id)));
    for (int id : {2003, 2005})
        QVERIFY2(!dialog.control(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!dialog.shownImage().isNull()); // the logo
}

// The rows fix the accepted sample counts at 1 to 10 and tell two failures apart: text that is no
// integer gets one message, and an integer out of range gets another.
void SampleCaptureTest::startChecksItsBoxes_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("samples");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("language");
    QTest::newRow("samples not a number") << 2002 << "five"
                                          << "/tmp"
                                          << "Please enter an integer." << 1033;
    QTest::newRow("samples empty") << 2002 << ""
                                   << "/tmp"
                                   << "Please enter an integer." << 1033;
    QTest::newRow("0 samples") << 2002 << "0"
                               << "/tmp"
                               << "Please the correct number" << 1033;
    QTest::newRow("11 samples") << 2002 << "11"
                                << "/tmp"
                                << "Please the correct number" << 1033;
    QTest::newRow("-1 samples") << 2002 << "-1"
                                << "/tmp"
                                << "Please the correct number" << 1033;
    // 10 is the largest count allowed, so this row passes the sample check and reaches the folder
    // check behind it.
    QTest::newRow("continuous, no folder") << 2002 << "10"
                                           << ""
                                           << "Please select a fingerprint folder!" << 1033;
    // The sample box holds letters, yet the message is about the folder: a single capture does not
    // look at the sample count.
    QTest::newRow("single, no folder") << 2004 << "abc"
                                       << ""
                                       << "Please select a fingerprint folder!" << 1033;
    QTest::newRow("Chinese, 11 samples")
        << 2002 << "11"
        << "/tmp" << QString::fromUtf8("请输入正确的样本个数！") << 2052;
    QTest::newRow("Chinese, no folder")
        << 2004 << "5"
        << "" << QString::fromUtf8("请输入正确的指纹库目录！") << 2052;
}

void SampleCaptureTest::startChecksItsBoxes() {
    QFETCH(int, button);
    QFETCH(QString, samples);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    QFETCH(int, language);
    Sandbox sandbox;
    ToolQuestions questions;
    // Stays set through the press, unlike in textsInBothLanguages, because the message is chosen
    // when the button is pressed.
    const int previous = LanguageId.exchange(language);
    // No module behind the handle: anything that got as far as a capture would show the
    // library's failure text instead.
    pb::SampleCaptureDialog dialog(nullptr, 0xFFFFFFFF, questions);
    SetText(dialog, 1058, samples);
    SetText(dialog, 1061, folder);
    Press(dialog, button);
    LanguageId = previous;
    QVERIFY(!dialog.busy());
    // Comparing the whole list also proves that the first failed check ends the start, with no
    // second message after it.
    QCOMPARE(questions.messageTexts(), QStringList{message});
    QCOMPARE(dialog.text(1062), QString("000000"));
}

void SampleCaptureTest::folderChooser_data() {
    QTest::addColumn<QStringList>("answers"); // chooser answers, relative to the sandbox
    QTest::addColumn<int>("yes");             // Yes answers to "create it?"
    QTest::addColumn<QString>("box");         // the folder box afterwards; "-" = unchanged
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("exists"); // the last answer is a folder afterwards
    const QString invalid = "The folder:\n\n%1\n\nis invalid. Please reenter.";
    QTest::newRow("existing folder")
        << QStringList{"db"} << 0 << "db" << QStringList{} << 0 << true;
    QTest::newRow("cancelled") << QStringList{} << 0 << "-" << QStringList{} << 0 << false;
    // The folder db exists, so it is the trailing slash alone that makes the answer invalid. After
    // the message the chooser asks again, and a script with no answers left counts as a cancel.
    QTest::newRow("invalid, then cancelled")
        << QStringList{"db/"} << 0 << "-" << QStringList{invalid} << 0 << true;
    QTest::newRow("invalid, then a valid one")
        << QStringList{"db//x", "db"} << 0 << "db" << QStringList{invalid} << 0 << true;
    // Neither new nor new/a exists beforehand, so one Yes has to create all three levels.
    QTest::newRow("missing, created")
        << QStringList{"new/a/b"} << 1 << "new/a/b" << QStringList{} << 1 << true;
    QTest::newRow("missing, not created")
        << QStringList{"new/a/b"} << 0 << "-" << QStringList{} << 1 << false;
    // Here file is a regular file, so no folder can be made below it. The user has said Yes by
    // then, which is why the row expects a question as well as a message.
    QTest::newRow("cannot be created")
        << QStringList{"file/sub"} << 1 << "-"
        << QStringList{"The folder:\n\n%1\n\ncan not be created. Please double check."} << 1
        << false;
}

void SampleCaptureTest::folderChooser() {
    QFETCH(QStringList, answers);
    QFETCH(int, yes);
    QFETCH(QString, box);
    QFETCH(QStringList, messages);
    QFETCH(int, questions);
    QFETCH(bool, exists);
    Sandbox sandbox;
    QDir().mkpath(sandbox.path("db"));
    QFile file(sandbox.path("file"));
    QVERIFY(file.open(QIODevice::WriteOnly)); // a file where a folder level would go
    file.close();
    ToolQuestions scripted;
    scripted.yesAnswers = yes;
    QString last;
    // cleanPath would turn db//x into db/x and drop the slash of db/, removing the very fault
    // these rows are about, so such answers are passed on raw. The others are cleaned to match the
    // form the folder box is compared with.
    for (const QString &answer : answers)
        scripted.paths.push_back(last = answer.endsWith('/') || answer.contains("//")
                                            ? sandbox.path(answer)
                                            : QDir::cleanPath(sandbox.path(answer)));
    pb::SampleCaptureDialog dialog(nullptr, 0xFFFFFFFF, scripted);
    const QString before = dialog.text(1061);
    Press(dialog, 2001);
    QCOMPARE(dialog.text(1061), box == "-" ? before : QDir::cleanPath(sandbox.path(box)));
    QStringList expected;
    // Only the first answer is put into the text. That is enough because in each row with a
    // message the first answer is the one refused.
    for (const QString &message : messages)
        expected << (message.contains("%1") ? QString(message).arg(sandbox.path(answers.first()))
                                            : message);
    // The invalid paths are shown as they were given.
    QCOMPARE(scripted.messageTexts(), expected);
    QCOMPARE(scripted.questions.size(), questions);
    // The cancelled row has no answer and so no path to look up. For the others the disk is
    // checked, not just the box.
    if (!last.isEmpty())
        QCOMPARE(QFileInfo(last).isDir(), exists);
}

// No module is opened first, so the entry point must stop before it creates the dialog and leave
// its text in the main dialog's control 1010.
void SampleCaptureTest::noDeviceSelected() {
    Sandbox sandbox;
    ToolDialog ui;
    QVERIFY(!WithSampleDialog(*ui.dialog, [](pb::SampleCaptureDialog &) {}));
    QCOMPARE(ui->ControlText(1010), QString("Please choose a device to operate. "));
}

// The last digit of a number is the sample and the digits before it are the finger. A finger's
// samples run from 0 to the count minus 1, then the user is asked for another finger. With 3
// samples from 000000 come 000000 to 000002, a Yes, 000010 to 000012, and a second question that
// is not answered with Yes, which ends the run.
void SampleCaptureTest::continuousCapture_data() {
    QTest::addColumn<QString>("samples");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("yes"); // OK answers to "change a finger"
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("box"); // the continuous number afterwards
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("3 samples, two fingers")
        << "3"
        << "000000" << 1 << QStringList{"000000.bmp", "000001.bmp", "000002.bmp",
                                        "000010.bmp", "000011.bmp", "000012.bmp"}
        << "000012" << 2 << QStringList{};
    // 56 is finger 5, sample 6, so samples 6 to 9 are left and four files are written. The first
    // takes its name from the box as typed; the later ones use the six-digit form.
    QTest::newRow("10 samples from 56")
        << "10"
        << "56" << 0 << QStringList{"000057.bmp", "000058.bmp", "000059.bmp", "56.bmp"} << "000059"
        << 1 << QStringList{};
    // Sample 9 is the last of finger 0, so the first question comes after only two files. The Yes
    // then brings the ten files of finger 1, 12 in all.
    QTest::newRow("10 samples, the question after sample 9")
        << "10"
        << "000008" << 1 << QStringList{"000008.bmp", "000009.bmp", "000010.bmp", "000011.bmp",
                                        "000012.bmp", "000013.bmp", "000014.bmp", "000015.bmp",
                                        "000016.bmp", "000017.bmp", "000018.bmp", "000019.bmp"}
        << "000019" << 2 << QStringList{};
    // The text is read as 0, so the first file is sample 0 under the typed name and the next one
    // is 000001.
    QTest::newRow("letters count as 0")
        << "2"
        << "abc" << 0 << QStringList{"000001.bmp", "abc.bmp"} << "000001" << 1 << QStringList{};
    QTest::newRow("sample digit beyond the samples")
        << "5"
        << "000007" << 0 << QStringList{} << "000007" << 0
        << QStringList{"The image number is error!"};
    // With 5 samples the digits 0 to 4 are valid, so 5 is the first one refused.
    QTest::newRow("sample digit equal to the samples")
        << "5"
        << "000005" << 0 << QStringList{} << "000005" << 0
        << QStringList{"The image number is error!"};
    // -3 splits into finger 0 and sample -3, which is below the range.
    QTest::newRow("negative number")
        << "5"
        << "-3" << 0 << QStringList{} << "-3" << 0 << QStringList{"The image number is error!"};
}

void SampleCaptureTest::continuousCapture() {
    REQUIRE_VMODULE();
    QFETCH(QString, samples);
    QFETCH(QString, number);
    QFETCH(int, yes);
    QFETCH(QStringList, files);
    QFETCH(QString, box);
    QFETCH(int, questions);
    QFETCH(QStringList, messages);
    Sandbox sandbox;
    Module module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module.process, ui, false, &error), qPrintable(error));
    // The finger has to be on the sensor before the run starts, as nothing in the steps below
    // places one.
    QVERIFY(module.process.control("place 1").startsWith("ok"));
    const QString folder = sandbox.path("db");
    QVERIFY(QDir().mkpath(folder));
    // The run ends at the first question without a Yes, so a run that asks at all asks one
    // question more than it has Yes answers.
    ui.questions->yesAnswers = yes;
    QString shownNumber;
    QVERIFY(WithSampleDialog(*ui.dialog, [&](pb::SampleCaptureDialog &dialog) {
        SetText(dialog, 1058, samples);
        SetText(dialog, 1061, folder);
        SetText(dialog, 1062, number);
        Press(dialog, 2002);
        QVERIFY(WaitIdle(dialog));
        // Copied out here because the dialog is handed to the steps only while it is open.
        shownNumber = dialog.text(1062);
    }));
    QCOMPARE(BmpFiles(folder), files);
    CheckSampleFiles(folder, files);
    QCOMPARE(shownNumber, box);
    QCOMPARE(ui.questions->questions.size(), questions);
    for (const QString &question : ui.questions->questions)
        QCOMPARE(question, QString("Please change a finger!"));
    QCOMPARE(ui.questions->messageTexts(), messages);
}

void SampleCaptureTest::cancelWhileWaitingForAFinger_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("cancel");
    QTest::newRow("continuous") << 2002 << 2003;
    QTest::newRow("single") << 2004 << 2005;
}

// No finger is placed, so the capture keeps waiting and Cancel is the only thing that ends it.
void SampleCaptureTest::cancelWhileWaitingForAFinger() {
    REQUIRE_VMODULE();
    QFETCH(int, start);
    QFETCH(int, cancel);
    Sandbox sandbox;
    Module module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module.process, ui, false, &error), qPrintable(error));
    const QString folder = sandbox.path("db");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WithSampleDialog(*ui.dialog, [&](pb::SampleCaptureDialog &dialog) {
        SetText(dialog, 1061, folder);
        // Sample digit 3 is below the default count of 5, so the continuous row passes the number
        // check and really starts to wait.
        SetText(dialog, 1062, "000013");
        Press(dialog, start);
        // Checked with no wait in between: the press itself must make the dialog busy, or a second
        // start could slip in.
        QVERIFY(dialog.busy());
        for (int id : {2001, 2002, 2004, 2})
            QVERIFY(!dialog.control(id)->isEnabled());
        // Closing is refused while the capture waits.
        dialog.reject();
        QVERIFY(dialog.isVisible());
        // The module answers "no finger" until Cancel.
        QTest::qWait(200);
        QVERIFY(dialog.busy());
        Press(dialog, cancel);
        QVERIFY(WaitIdle(dialog));
        for (int id : {2001, 2002, 2004, 2})
            QVERIFY(dialog.control(id)->isEnabled());
        for (int id : {2003, 2005})
            QVERIFY(!dialog.control(id)->isEnabled());
        // The number moves on only with a saved image, so a cancelled run can be started again
        // where it stood.
        QCOMPARE(dialog.text(1062), QString("000013"));
    }));
    QVERIFY(BmpFiles(folder).isEmpty());
    // A cancel is the user's own wish and brings up no message, unlike a failed capture.
    QVERIFY(ui.questions->messages.empty());
}

// Each row runs one capture. Where failure is not 0, the expected message is the library's own
// text for that code, so the rows do not repeat the wording.
void SampleCaptureTest::singleCapture_data() {
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("folder"); // relative to the sandbox
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("existing"); // "file", "folder" or "" at the image's path
    QTest::addColumn<int>("failure");      // library code whose text is shown, 0 = none
    QTest::newRow("USB") << false << "db"
                         << "000042"
                         << "" << 0;
    QTest::newRow("COM") << true << "db"
                         << "000042"
                         << "" << 0;
    QTest::newRow("number used as typed") << false << "db"
                                          << "x 7"
                                          << "" << 0;
    QTest::newRow("an existing file is replaced") << false << "db"
                                                  << "000000"
                                                  << "file" << 0;
    // A folder already has the image's name, so the file cannot be written. It fails with the same
    // code as a folder that is missing.
    QTest::newRow("a folder in the way") << false << "db"
                                         << "000000"
                                         << "folder" << -6;
    QTest::newRow("missing folder") << false << "no/such"
                                    << "000000"
                                    << "" << -6;
}

void SampleCaptureTest::singleCapture() {
    REQUIRE_VMODULE();
    QFETCH(bool, serial);
    QFETCH(QString, folder);
    QFETCH(QString, number);
    QFETCH(QString, existing);
    QFETCH(int, failure);
    Sandbox sandbox;
    Module module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module.process, ui, serial, &error), qPrintable(error));
    QVERIFY(module.process.control("place 2").startsWith("ok"));
    QVERIFY(QDir().mkpath(sandbox.path("db")));
    const QString path = sandbox.path(folder) + "/" + number + ".bmp";
    if (existing == "file") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("an older sample");
    } else if (existing == "folder") {
        QVERIFY(QDir().mkpath(path));
    }
    QVERIFY(WithSampleDialog(*ui.dialog, [&](pb::SampleCaptureDialog &dialog) {
        SetText(dialog, 1061, sandbox.path(folder));
        SetText(dialog, 1063, number);
        Press(dialog, 2004);
        QVERIFY(WaitIdle(dialog));
        // The single number is neither checked nor advanced.
        QCOMPARE(dialog.text(1063), number);
        QCOMPARE(dialog.text(1062), QString("000000"));
    }));
    if (failure != 0) {
        QCOMPARE(ui.questions->messageTexts(), QStringList{LibraryText(failure)});
        QVERIFY(!QFileInfo(path).isFile());
        QVERIFY(!QDir(sandbox.path("no")).exists()); // the dialog creates no folders
    } else {
        QVERIFY(ui.questions->messages.empty());
        QCOMPARE(BmpFiles(sandbox.path(folder)), QStringList{number + ".bmp"});
        CheckSampleFiles(sandbox.path(folder), {number + ".bmp"});
    }
    // The link of the dialog is given back: the module takes the next command.
    bool answered = false;
    ui->session().Operations().RunHere([&](pb::ModuleLink &link, pb::WorkerRun &) {
        int count = -1;
        answered = PSTemplateNum(link.handle(), link.address(), &count) == 0;
        return std::optional<pb::OperationResult>();
    });
    QVERIFY(answered);
}

void SampleCaptureTest::flipCorrection() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    Module module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module.process, ui, false, &error), qPrintable(error));
    // One fixed press, so that both captures see the same picture.
    QVERIFY(module.process.control("place 3 4").startsWith("ok"));
    const QString folder = sandbox.path("db");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WithSampleDialog(*ui.dialog, [&](pb::SampleCaptureDialog &dialog) {
        SetText(dialog, 1061, folder);
        SetText(dialog, 1063, "plain");
        Press(dialog, 2004);
        QVERIFY(WaitIdle(dialog));
        ui->session().switches().ImageFlipCorrection = true;
        SetText(dialog, 1063, "flipped");
        Press(dialog, 2004);
        QVERIFY(WaitIdle(dialog));
        ui->session().switches().ImageFlipCorrection = false;
    }));
    const QImage plain = QImage(folder + "/plain.bmp").convertToFormat(QImage::Format_Grayscale8);
    const QImage flipped =
        QImage(folder + "/flipped.bmp").convertToFormat(QImage::Format_Grayscale8);
    QCOMPARE(plain.size(), QSize(256, 288));
    QVERIFY(plain != plain.mirrored(false, true)); // the picture is not symmetric
    QVERIFY(flipped == plain.mirrored(false, true));
}

// The captured picture is shown only until the next paint, which draws the logo again. The order
// of the three snapshots matters: before the capture, after it, and after a forced paint.
void SampleCaptureTest::repaintBringsBackTheLogo() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    Module module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module.process, ui, false, &error), qPrintable(error));
    QVERIFY(module.process.control("place 2").startsWith("ok"));
    const QString folder = sandbox.path("db");
    QVERIFY(QDir().mkpath(folder));
    QImage logo, captured, afterRepaint;
    QVERIFY(WithSampleDialog(*ui.dialog, [&](pb::SampleCaptureDialog &dialog) {
        // The first full paint of the shown dialog is over before the capture starts.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // A paint still in the queue would run inside WaitIdle and put the logo back before the
        // captured picture is read.
        QCoreApplication::processEvents();
        logo = dialog.shownImage();
        SetText(dialog, 1061, folder);
        Press(dialog, 2004);
        QVERIFY(WaitIdle(dialog));
        captured = dialog.shownImage();
        // repaint() paints before it returns, where update() would only queue the paint and the
        // next line would still see the captured picture.
        dialog.repaint();
        afterRepaint = dialog.shownImage();
    }));
    QVERIFY(!logo.isNull());
    const QImage written = QImage(folder + "/000000.bmp");
    QCOMPARE(captured.convertToFormat(QImage::Format_Grayscale8),
             written.convertToFormat(QImage::Format_Grayscale8));
    QVERIFY(afterRepaint == logo);
}

// No finger is placed, so the run is certain to be still waiting when the module process is
// stopped.
void SampleCaptureTest::moduleGoneWhileWaiting() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    Module module;
    ToolDialog ui;
    QString error;
    QVERIFY2(OpenModule(sandbox, module.process, ui, false, &error), qPrintable(error));
    const QString folder = sandbox.path("db");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(WithSampleDialog(*ui.dialog, [&](pb::SampleCaptureDialog &dialog) {
        SetText(dialog, 1061, folder);
        Press(dialog, 2002);
        QVERIFY(dialog.busy());
        module.process.stop();
        // The failed capture call ends the run by itself, with the library's text.
        QVERIFY(WaitIdle(dialog));
        QCOMPARE(dialog.text(1062), QString("000000"));
    }));
    // Exactly one message: the failure ends the run and is not reported again by further attempts.
    QCOMPARE(ui.questions->messages.size(), size_t(1));
    const QString shown = ui.questions->messages.front().text;
    QVERIFY(!shown.isEmpty());
    // The text for code 0 is the one for success. Which failure code the broken link gives is left
    // open here.
    QVERIFY(shown != LibraryText(0));
    QVERIFY(BmpFiles(folder).isEmpty());
}

// Widgets need the application object this macro creates. The moc file is included below because
// the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(SampleCaptureTest)
#include "tst_sample_capture.moc"
