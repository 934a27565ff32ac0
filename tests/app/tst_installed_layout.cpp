// PrintBench run from a folder it cannot write, as an installed program is: its settings,
// temporary image and template list go to the user's folders, it starts again with what it
// saved, and a file it cannot write is said.
//
// The tests run as root, and root may write into any folder whatever its permission bits. So the
// program folder is made unwritable the way that holds for root too: a read-only bind mount, in
// a mount namespace of this test's own (a user namespace as well when not root). Where the
// system allows no namespace the test exits with kSkipped and says why.
#include "app_fixture.h"

#include "shell/operation_log.h"
#include "shell/program_paths.h"
#include "shell/program_state.h"
#include "shell/user_file_places.h"
#include "tools/sample_capture_dialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace pbtest;

namespace {

// CTest's SKIP_RETURN_CODE for this suite.
constexpr int kSkipped = 77;
constexpr int kOperationLimitMs = 30000;
// A capacity whose template list the program keeps itself (FGTemplate.dat).
constexpr int kOwnListCapacity = 376;

bool WriteProcFile(const char *path, const QByteArray &text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), text.size()) == text.size();
    return ::close(fd) == 0 && written;
}

// Enters a mount namespace of this process's own, in which mounts are private. Empty on
// success, else the reason.
QString EnterMountNamespace() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (uid == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return QString("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QString("unshare(CLONE_NEWUSER | CLONE_NEWNS): ") + std::strerror(errno);
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map",
                           QByteArray::number(0) + " " + QByteArray::number(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map",
                           QByteArray::number(0) + " " + QByteArray::number(gid) + " 1"))
            return QString("cannot map this user into its namespace: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QString("mount --make-rprivate /: ") + std::strerror(errno);
    return {};
}

// The folder on a read-only bind mount of itself while the object lives.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(const QString &folder) : path_(QFile::encodeName(folder)) {
        mounted_ = ::mount(path_.constData(), path_.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (mounted_)
            readOnly_ = ::mount(nullptr, path_.constData(), nullptr,
                                MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        if (!readOnly_)
            error_ = std::strerror(errno);
    }
    ~ReadOnlyFolder() {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    bool ok() const { return readOnly_; }
    QString error() const { return error_; }

  private:
    QByteArray path_;
    bool mounted_ = false;
    bool readOnly_ = false;
    QString error_;
};

// /etc with changes of this test's own laid over it (an overlay mount) while the object lives.
class PrivateEtc {
  public:
    explicit PrivateEtc(const QString &work) {
        QDir().mkpath(work + "/upper");
        QDir().mkpath(work + "/work");
        const QByteArray options = QFile::encodeName("lowerdir=/etc,upperdir=" + work +
                                                     "/upper,workdir=" + work + "/work");
        mounted_ = ::mount("overlay", "/etc", "overlay", 0, options.constData()) == 0;
        if (!mounted_)
            error_ = std::strerror(errno);
    }
    ~PrivateEtc() {
        if (mounted_)
            ::umount2("/etc", MNT_DETACH);
    }
    bool ok() const { return mounted_; }
    QString error() const { return error_; }

  private:
    bool mounted_ = false;
    QString error_;
};

QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void Press(DialogUnderTest &ui, int key) {
    QTest::keyClick(ui.dialog.get(), Qt::Key(key), Qt::ControlModifier);
}

void Finish(DialogUnderTest &ui) {
    QTRY_VERIFY2_WITH_TIMEOUT(!ui->session().Operations().busy(), qPrintable(ui->ControlText(1010)),
                              kOperationLimitMs);
}

// A virtual module of the given capacity with fingers placed automatically, opened as
// USB_No.0 by Open Device.
bool OpenModule(Sandbox &sandbox, VirtualModule &module, DialogUnderTest &ui, int capacity) {
    const QString folder = sandbox.path("vm");
    if (!StartAutoUsbModule(module, folder, capacity))
        return false;
    OpenFolderModule(ui, folder, false);
    return ui->box(1036)->count() == 1;
}

#define OPEN_MODULE(sandbox, module, ui, capacity)                                                 \
    QVERIFY2(OpenModule(sandbox, module, ui, capacity), qPrintable((module).error()))

// The program folder of the sandbox made read-only; the test fails when that cannot be done.
#define INSTALL(sandbox, name)                                                                     \
    ReadOnlyFolder name((sandbox).programFolder());                                                \
    QVERIFY2(name.ok(), qPrintable("read-only bind mount: " + name.error()));                      \
    QVERIFY(pb::RunsInstalled())

// Every file of the folder, by name.
QStringList Entries(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System |
                                  QDir::Hidden);
}

} // namespace

class InstalledLayoutTest : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { qunsetenv("VANTOR_VIRTUAL_USB"); }
    void writableFolderIsNotInstalled();
    void capturesSavesSettingsAndStartsWithThem();
    void enrollsAndKeepsTheTemplateList();
    void failedWritesAreSaid_data();
    void failedWritesAreSaid();
    void systemSettingsAreReadAndCopiedUp();
    void programFolderFilesAreReadNotWritten();
    void homeFoldersWithoutXdgVariables();
    void sampleCollectionOffersAWritableFolder();
};

void InstalledLayoutTest::writableFolderIsNotInstalled() {
    Sandbox sandbox;
    QVERIFY(!pb::RunsInstalled());
    QCOMPARE(pb::UserFileToWrite(pb::UserFile::Settings), sandbox.programFolder() + "/info.ini");
    QCOMPARE(pb::TempImageFile(1), sandbox.programFolder() + "/Finger.bmp");
    // The list file stays in the current directory, as it always was.
    QCOMPARE(pb::UserFileToWrite(pb::UserFile::TemplateList), QString("FGTemplate.dat"));
}

void InstalledLayoutTest::capturesSavesSettingsAndStartsWithThem() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    INSTALL(sandbox, installed);
    {
        DialogUnderTest ui;
        VirtualModule module;
        OPEN_MODULE(sandbox, module, ui, 1000);
        // The temporary image of TempBmpPath=1 (the start value) goes to the cache folder.
        Click(*ui.dialog, 2002);
        Finish(ui);
        QVERIFY2(ui->ControlText(1010).startsWith("Capture Success!"),
                 qPrintable(ui->ControlText(1010)));
        QCOMPARE(TempImagePath.get(), sandbox.cacheFolder() + "/Finger.bmp");
        QCOMPARE(QImage(TempImagePath.get()).size(), QSize(256, 288));
        // Ctrl+7 writes the defaults into the user's settings, which then hold the sensor type.
        Press(ui, Qt::Key_7);
        const QByteArray reset = ReadFile(sandbox.configFolder() + "/info.ini");
        QVERIFY2(reset.contains("SensorType=0") && reset.contains("TempBmpPath=1") &&
                     reset.contains("Title=Orvane Electrons Fingerprint Module Demo v2.70"),
                 reset.constData());
        QCOMPARE(QFileInfo(sandbox.configFolder()).permissions() & 0x0077, QFile::Permissions());
        Choose(*ui.dialog, 1076, 2);
        QVERIFY(ReadFile(sandbox.configFolder() + "/info.ini").contains("SensorType=2"));
        QVERIFY2(!ui->ControlText(1010).contains("Cannot write"),
                 qPrintable(ui->ControlText(1010)));
    }
    // The next start reads them.
    UpdateTempImagePath(0);
    DialogUnderTest again;
    QCOMPARE(again->box(1076)->currentIndex(), 2);
    QCOMPARE(TempImagePath.get(), sandbox.cacheFolder() + "/Finger.bmp");
    // Nothing landed in the program folder or the current directory.
    QCOMPARE(Entries(sandbox.programFolder()), QStringList());
    QVERIFY(!QFile::exists(sandbox.path("FGTemplate.dat")));
}

void InstalledLayoutTest::enrollsAndKeepsTheTemplateList() {
    REQUIRE_VMODULE();
    Sandbox sandbox;
    INSTALL(sandbox, installed);
    VirtualModule module;
    {
        DialogUnderTest ui;
        OPEN_MODULE(sandbox, module, ui, kOwnListCapacity);
        ui.questions->pageAnswers = {4};
        Click(*ui.dialog, 2006);
        Finish(ui);
        QCOMPARE(ui->ControlText(1010), QString("Success to enroll!\r\nFingerID = 4."));
        QCOMPARE(ReadFile(sandbox.dataFolder() + "/FGTemplate.dat"), QByteArray("\x00\x04", 2));
        QVERIFY(!QFile::exists(sandbox.path("FGTemplate.dat")));
    }
    // After a restart the list comes back from the user's data folder.
    DialogUnderTest again;
    again->controlAs<QPushButton>(1)->click();
    QCOMPARE(again->box(1036)->count(), 1);
    QCOMPARE(Rows(again), QStringList{"4"});
    // Delete One rewrites the file in the same place.
    again.questions->yesAnswer = true;
    auto *list = again->controlAs<QTableWidget>(1038);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0, 0)).center());
    Click(*again.dialog, 2012);
    QCOMPARE(ReadFile(sandbox.dataFolder() + "/FGTemplate.dat"), QByteArray());
    QCOMPARE(again->ControlText(1010), QString("Delete the address success!  (FingerID=4)"));
}

void InstalledLayoutTest::failedWritesAreSaid_data() {
    QTest::addColumn<QString>("blocked"); // the per-user folder that is a file instead
    QTest::addColumn<QString>("operation");
    QTest::newRow("Ctrl+7") << "config"
                            << "reset";
    QTest::newRow("sensor type") << "config"
                                 << "sensor type";
    QTest::newRow("Enroll") << "data"
                            << "enroll";
    QTest::newRow("Capture") << "cache"
                             << "capture";
}

void InstalledLayoutTest::failedWritesAreSaid() {
    REQUIRE_VMODULE();
    QFETCH(QString, blocked);
    QFETCH(QString, operation);
    Sandbox sandbox;
    // An info.ini beside the program so that the sensor type is saved at all.
    QVERIFY(WriteFile(sandbox.programFolder() + "/info.ini",
                      "[UserSetting]\nSensorType=0\nTempBmpPath=1\n"));
    // A file where the program's folder would be: no one, root included, can create it.
    QVERIFY(WriteFile(sandbox.path(blocked) + "/PrintBench", "in the way\n"));
    INSTALL(sandbox, installed);
    DialogUnderTest ui;
    VirtualModule module;
    OPEN_MODULE(sandbox, module, ui, kOwnListCapacity);
    ui->LogEnabled = true;
    const QString folder = sandbox.path(blocked) + "/PrintBench";
    if (operation == "reset") {
        Press(ui, Qt::Key_7);
    } else if (operation == "sensor type") {
        Choose(*ui.dialog, 1076, 3);
    } else if (operation == "enroll") {
        ui.questions->pageAnswers = {7};
        Click(*ui.dialog, 2006);
        Finish(ui);
        // The module holds the template and the list shows it; the failure comes after that.
        QVERIFY(LogTexts().contains("Success to enroll!\r\nFingerID = 7."));
        QCOMPARE(Rows(ui), QStringList{"7"});
    } else {
        Click(*ui.dialog, 2002);
        Finish(ui);
    }
    const QString shown = ui->ControlText(1010);
    if (operation == "capture")
        // A capture reports the library's own text for a file it cannot create.
        QCOMPARE(shown, QString::fromUtf8(PSErr2Str(-6)));
    else
        QVERIFY2(shown.startsWith("Cannot write a file: ") && shown.contains(folder),
                 qPrintable(shown));
    QVERIFY2(LogTexts().contains(shown), qPrintable(LogTexts().join(" | ")));
    QCOMPARE(ui->InfoSuccess, 0);
    // The program folder was never written, whatever failed.
    QCOMPARE(Entries(sandbox.programFolder()), QStringList{"info.ini"});
}

void InstalledLayoutTest::systemSettingsAreReadAndCopiedUp() {
    Sandbox sandbox;
    PrivateEtc etc(sandbox.path("etc-layer"));
    if (!etc.ok())
        QSKIP(qPrintable("no overlay mount on /etc here: " + etc.error()));
    const QByteArray site = "[UserInfo]\nTitle=Line 3 bench\n[UserSetting]\nSensorType=1\n"
                            "ModulePassword=00000000\n";
    QVERIFY(WriteFile("/etc/PrintBench/info.ini", site));
    // One beside the program is not read while the system's is there.
    QVERIFY(WriteFile(sandbox.programFolder() + "/info.ini", "[UserInfo]\nTitle=Beside\n"));
    INSTALL(sandbox, installed);
    {
        DialogUnderTest ui;
        QCOMPARE(ui->windowTitle(), QString("Line 3 bench"));
        QCOMPARE(ui->box(1076)->currentIndex(), 1);
        // Starting saves nothing that is already there: no copy in the user's folder yet.
        QVERIFY(!QFile::exists(sandbox.configFolder() + "/info.ini"));
        Choose(*ui.dialog, 1076, 3);
    }
    // The user's copy keeps every other key of the system's file; that file stays as it was.
    const QByteArray copied = ReadFile(sandbox.configFolder() + "/info.ini");
    QVERIFY2(copied.contains("Title=Line 3 bench") && copied.contains("SensorType=3") &&
                 copied.contains("ModulePassword=00000000"),
             copied.constData());
    QCOMPARE(ReadFile("/etc/PrintBench/info.ini"), site);
    DialogUnderTest again;
    QCOMPARE(again->box(1076)->currentIndex(), 3);
    QCOMPARE(again->windowTitle(), QString("Line 3 bench"));
}

void InstalledLayoutTest::programFolderFilesAreReadNotWritten() {
    Sandbox sandbox;
    QVERIFY(WriteFile(sandbox.programFolder() + "/info.ini",
                      "[UserInfo]\nTitle=Portable title\n[UserSetting]\nSensorType=2\n"));
    QImage logo(16, 16, QImage::Format_Grayscale8);
    logo.fill(0);
    QVERIFY(logo.save(sandbox.programFolder() + "/Logo.bmp"));
    INSTALL(sandbox, installed);
    QCOMPARE(pb::UserFileToRead(pb::UserFile::Logo), sandbox.programFolder() + "/Logo.bmp");
    DialogUnderTest ui;
    QCOMPARE(ui->windowTitle(), QString("Portable title"));
    QCOMPARE(ui->box(1076)->currentIndex(), 2);
    QCOMPARE(LogoPath.get(), sandbox.programFolder() + "/Logo.bmp");
    Choose(*ui.dialog, 1076, 1);
    QVERIFY(ReadFile(sandbox.configFolder() + "/info.ini").contains("Title=Portable title"));
    QVERIFY(ReadFile(sandbox.programFolder() + "/info.ini").contains("SensorType=2"));
    // A logo in the user's data folder comes first.
    QVERIFY(QDir().mkpath(sandbox.dataFolder()));
    QVERIFY(logo.save(sandbox.dataFolder() + "/Logo.bmp"));
    Choose(*ui.dialog, 1056, 1); // the language switch reads the settings again
    QCOMPARE(LogoPath.get(), sandbox.dataFolder() + "/Logo.bmp");
}

void InstalledLayoutTest::homeFoldersWithoutXdgVariables() {
    Sandbox sandbox;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", sandbox.path("home").toUtf8());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qunsetenv(name);
    {
        INSTALL(sandbox, installed);
        QCOMPARE(pb::UserFileToWrite(pb::UserFile::Settings),
                 sandbox.path("home") + "/.config/PrintBench/info.ini");
        QCOMPARE(pb::UserFileToWrite(pb::UserFile::TemplateList),
                 sandbox.path("home") + "/.local/share/PrintBench/FGTemplate.dat");
        QCOMPARE(pb::TempImageFile(1), sandbox.path("home") + "/.cache/PrintBench/Finger.bmp");
        DialogUnderTest ui;
        Press(ui, Qt::Key_7);
        QVERIFY(QFile::exists(sandbox.path("home") + "/.config/PrintBench/info.ini"));
    }
    qputenv("HOME", home);
}

void InstalledLayoutTest::sampleCollectionOffersAWritableFolder() {
    Sandbox sandbox;
    ScriptedQuestions questions;
    auto offered = [&] {
        pb::SampleCaptureDialog dialog(nullptr, 0xFFFFFFFF, questions);
        return qobject_cast<QLineEdit *>(dialog.control(pb::sample_dialog::kFolderBox))->text();
    };
    QCOMPARE(offered(), sandbox.programFolder());
    INSTALL(sandbox, installed);
    QCOMPARE(offered(), QDir::homePath());
}

int main(int argc, char **argv) {
    // Before Qt starts any thread: a user namespace takes a process of one thread only.
    const QString refused = EnterMountNamespace();
    if (!refused.isEmpty()) {
        std::printf("SKIP: no mount namespace for a read-only program folder (%s)\n",
                    qPrintable(refused));
        return kSkipped;
    }
    QApplication app(argc, argv);
    InstalledLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_installed_layout.moc"
