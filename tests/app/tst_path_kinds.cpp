// The program's readers of named paths, given paths that are not regular files: info.ini and
// Logo.bmp at start-up, FGTemplate.dat, a picture to show, a source image to convert. A FIFO
// without a writer must not block the dialog, /dev/zero must not fill the memory, a folder must
// not be taken for a file, and none of them is replaced by a settings write.
#include "app_fixture.h"

#include "operations/template_file.h"
#include "tools/image_conversion.h"

#include <QFileInfo>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace pbtest;

namespace {

// Puts a path of the given kind at `path`.
void MakeKind(const QString &kind, const QString &path, const QString &scratch) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "link to /dev/zero") {
        QCOMPARE(::symlink("/dev/zero", name.constData()), 0);
    } else if (kind == "link to fifo") {
        const QByteArray fifo = QFile::encodeName(scratch + "/" + QFileInfo(path).fileName());
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        QCOMPARE(::symlink(fifo.constData(), name.constData()), 0);
    }
}

// The kind of path, as lstat sees it.
mode_t KindOf(const QString &path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

} // namespace

class PathKindsTest : public QObject {
    Q_OBJECT
  private slots:
    void readersRefuseWhatIsNotAFile_data();
    void readersRefuseWhatIsNotAFile();
};

void PathKindsTest::readersRefuseWhatIsNotAFile_data() {
    QTest::addColumn<QString>("kind");
    for (const char *kind : {"fifo", "folder", "link to /dev/zero", "link to fifo"})
        QTest::newRow(kind) << QString(kind);
}

void PathKindsTest::readersRefuseWhatIsNotAFile() {
    QFETCH(QString, kind);
    Sandbox sandbox;
    const QString scratch = sandbox.path("scratch");
    QVERIFY(QDir().mkdir(scratch));
    const QString ini = sandbox.programFolder() + "/info.ini";
    const QString logo = sandbox.programFolder() + "/Logo.bmp";
    const QString list = sandbox.path("FGTemplate.dat"); // in the current folder
    const QString picture = sandbox.path("picture.bmp");
    for (const QString &path : {ini, logo, list, picture})
        MakeKind(kind, path, scratch);
    const mode_t iniKind = KindOf(ini);

    // Start-up reads info.ini and Logo.bmp and saves the settings: the built-in title shows
    // and the path is left as it was.
    DialogUnderTest ui;
    QCOMPARE(ui->windowTitle(), QString("Orvane Electrons Fingerprint Module Demo v2.70"));
    QCOMPARE(KindOf(ini), iniKind);

    ui->ShowImageFile(picture);
    QVERIFY(ui->shownImage().isNull());
    QVERIFY(!pb::ReadTemplateFile().has_value());
    pb::UruSource source;
    QCOMPARE(pb::ReadUruImage(picture, &source), pb::UruReadResult::CannotOpen);
}

QTEST_MAIN(PathKindsTest)
#include "tst_path_kinds.moc"
