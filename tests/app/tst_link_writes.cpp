// The one rule for writing through symbolic links, in the program: a file written whole
// (info.ini, FGTemplate.dat, a converted image) replaces a link at its path and leaves the file
// the link points to as it was; an appended file (FGTemplate.dat, the operation log) is never
// written through a link.
#include "app_fixture.h"

#include "operations/template_file.h"
#include "shell/operation_log.h"
#include "shell/program_paths.h"
#include "tools/image_conversion.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTest>

using namespace pbtest;

namespace {

const QByteArray kVictim = "[UserSetting]\nSensorType=1\nTempBmpPath=1\n; another file, kept\n";

// A symbolic link at path to a file of its own (the victim); returns the victim's path.
QString Plant(const QString &path) {
    const QString victim = path + ".victim";
    QFile file(victim);
    if (!file.open(QIODevice::WriteOnly) || file.write(kVictim) != kVictim.size())
        return {};
    file.close();
    return QFile::link(victim, path) ? victim : QString();
}

QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class LinkWritesTest : public QObject {
    Q_OBJECT
  private slots:
    void writesNeverGoThroughALink_data();
    void writesNeverGoThroughALink();
};

void LinkWritesTest::writesNeverGoThroughALink_data() {
    QTest::addColumn<QString>("writer");
    QTest::addColumn<bool>("replaces"); // whole-file writers replace the link, appenders refuse
    QTest::newRow("info.ini, saved settings") << "info.ini" << true;
    QTest::newRow("FGTemplate.dat, rewritten") << "rewrite" << true;
    QTest::newRow("FGTemplate.dat, appended") << "append" << false;
    QTest::newRow("converted image") << "converted" << true;
    QTest::newRow("operation log") << "log" << false;
}

void LinkWritesTest::writesNeverGoThroughALink() {
    QFETCH(QString, writer);
    QFETCH(bool, replaces);
    Sandbox sandbox;
    QString link;
    bool written = false;
    if (writer == "info.ini") {
        link = sandbox.programFolder() + "/info.ini";
    } else if (writer == "rewrite" || writer == "append") {
        link = sandbox.path("FGTemplate.dat"); // in the current folder
    } else if (writer == "converted") {
        link = sandbox.path("FPC_source.bmp");
    } else {
        QVERIFY(pb::MakePrivateFolder(pb::UserStateFolder()));
        link = pb::LogFilePath(QDate::currentDate());
    }
    const QString victim = Plant(link);
    QVERIFY(!victim.isEmpty());

    if (writer == "info.ini") {
        DialogUnderTest ui; // reads the settings through the link, as any reader may
        Choose(*ui.dialog, 1076, 2);
        written = true;
    } else if (writer == "rewrite") {
        QString error;
        written = pb::RewriteTemplateFile({1, 2}, &error);
    } else if (writer == "append") {
        QString error;
        written = pb::AppendTemplateFile(3, &error);
        // A refused append says so, naming the file.
        QCOMPARE(error.contains("FGTemplate.dat"), !written);
    } else if (writer == "converted") {
        written = pb::WriteWholeFile(link, QByteArray("BM converted"));
    } else {
        written = pb::AppendLogAt("entry", QDateTime::currentDateTime()) == 0;
    }

    QCOMPARE(Contents(victim), kVictim);
    QCOMPARE(written, replaces);
    QCOMPARE(QFileInfo(link).isSymLink(), !replaces);
    if (replaces)
        QVERIFY(!Contents(link).isEmpty());
}

QTEST_MAIN(LinkWritesTest)
#include "tst_link_writes.moc"
