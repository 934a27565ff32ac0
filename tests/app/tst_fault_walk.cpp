// The fault walk of PrintBench's compound operations over USB: each operation runs again and
// again in a fresh dialog against a fresh virtual module started from one state file, with an
// answer fault, a refusal or a lost answer armed for its 1st, 2nd, ... Nth module command
// (`arm`), until a run does not reach N. After each run what the module keeps (`state`) and
// the file written must be as the operation's result text says: as a clean run leaves them
// after a success, as before after a failure, either after a result reported unknown ("the
// module may have stored"); a library load that stops keeps the templates it reports loaded.
// The rules are those of tests/fault_walk.
#include "app_fixture.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace pbtest;

namespace {

const QStringList kKinds = {"noise",   "checksum", "identifier", "drop",
                            "stall 1", "fail 1",   "fail 24",    "lost"};
// What the module keeps, from the `state` reply; the image buffer only where it is the point.
const QStringList kKept = {"pages",     "occupied", "library",  "notepad",
                           "registers", "address",  "password", "firmware"};
constexpr int kFinishMs = 60000;
constexpr int kPollMs = 10;

QMap<QString, QString> Fields(const QString &reply) {
    QMap<QString, QString> fields;
    for (const QString &word : reply.split(' ', Qt::SkipEmptyParts).mid(1)) {
        const qsizetype at = word.indexOf('=');
        if (at > 0)
            fields[word.left(at)] = word.mid(at + 1);
    }
    return fields;
}

// "0-2,7" -> {0, 1, 2, 7}.
QSet<int> PagesOf(const QString &occupied) {
    QSet<int> pages;
    if (occupied == "none")
        return pages;
    for (const QString &part : occupied.split(',')) {
        const QStringList ends = part.split('-');
        for (int p = ends.first().toInt(); p <= ends.last().toInt(); ++p)
            pages.insert(p);
    }
    return pages;
}

QByteArray ReadAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Operation {
    const char *name;
    int button;
    QString doneText; // the result text of a success starts with it
    bool image = false;
    // Sets up the questions the operation asks (paths, pages) and the module (a finger).
    std::function<void(DialogUnderTest &, VirtualModule &, const QString &folder)> prepare;
    QString output;     // a file the operation writes, relative to the run's folder; "" none
    int loadStart = -1; // a library load: the page its templates go to from
};

struct Outcome {
    bool reached = false;
    bool done = false;
    QString text;
    QMap<QString, QString> before, after;
    QByteArray file;
    bool fileExists = false;
};

class Walk {
  public:
    Walk(Operation op, QString baseline) : op_(std::move(op)), baseline_(std::move(baseline)) {}

    // One run with `kind` armed at command n (0: none).
    Outcome run(int n, const QString &kind) {
        Outcome out;
        Sandbox sandbox;
        const QString folder = sandbox.path("vm");
        QDir().mkpath(folder);
        QFile::copy(baseline_, folder + "/module.state");
        VirtualModule module;
        if (!module.start(folder,
                          {"--usb", folder + "/usb.sock", "--state", folder + "/module.state"})) {
            out.text = module.error();
            return out;
        }
        qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
        DialogUnderTest ui;
        ui->controlAs<QPushButton>(1)->click();
        if (ui->box(1036)->count() != 1) {
            out.text = "the module did not open";
            return out;
        }
        op_.prepare(ui, module, sandbox.path(""));
        out.before = Fields(module.control("state"));
        const int counted = Fields(module.control("status"))["commands"].toInt();
        if (n > 0)
            module.control(QString("arm %1 %2").arg(n).arg(kind));
        Click(*ui.dialog, op_.button);
        for (int waited = 0; ui->Operations().busy() && waited < kFinishMs; waited += kPollMs)
            QTest::qWait(kPollMs);
        if (ui->Operations().busy()) {
            out.text = "the operation did not finish";
            return out;
        }
        const auto status = Fields(module.control("status"));
        out.reached = status["armed"] == "none" && status["commands"].toInt() - counted >= n;
        module.control("disarm");
        out.text = ui->ControlText(1010);
        out.done = out.text.startsWith(op_.doneText);
        out.after = Fields(module.control("state"));
        if (!op_.output.isEmpty()) {
            const QString path = sandbox.path(op_.output);
            out.fileExists = QFile::exists(path);
            out.file = ReadAll(path);
        }
        return out;
    }

    // The verdict of a run against the clean one: empty when handled.
    QString judge(const Outcome &run, const Outcome &clean) const {
        QStringList keys = kKept;
        if (op_.image)
            keys << "image";
        auto same = [&](const QMap<QString, QString> &a, const QMap<QString, QString> &b) {
            for (const QString &k : keys)
                if (a.value(k) != b.value(k))
                    return false;
            return true;
        };
        if (run.text == "the operation did not finish")
            return run.text;
        if (run.done) {
            if (!same(run.after, clean.after))
                return "reported done, module not as a clean run leaves it";
            if (run.fileExists != clean.fileExists || run.file != clean.file)
                return "reported done, the file is not as a clean run writes it";
            return {};
        }
        const bool unknown = run.text.contains("may have stored");
        if (unknown && same(run.after, clean.after))
            return {};
        static const QRegularExpression loaded("loaded (\\d+)");
        if (const auto match = loaded.match(run.text); op_.loadStart >= 0 && match.hasMatch()) {
            // As before, plus the pages reported loaded (and the next one when unknown).
            const int count = match.captured(1).toInt();
            QSet<int> expected = PagesOf(run.before.value("occupied"));
            for (int p = op_.loadStart; p < op_.loadStart + count; ++p)
                expected.insert(p);
            const QSet<int> found = PagesOf(run.after.value("occupied"));
            if (found == expected ||
                (unknown && found == (expected | QSet<int>{op_.loadStart + count})))
                return {};
            return "reported " + run.text + ", but pages " + run.after.value("occupied");
        }
        if (!same(run.after, run.before))
            return "reported failed (" + run.text + "), but the module changed";
        if (run.fileExists)
            return "reported failed (" + run.text + "), but a file was written";
        return {};
    }

  private:
    Operation op_;
    QString baseline_;
};

// A state file with templates of fingers 1 and 2 at pages 2 and 5.
QString MakeBaseline(const QString &folder) {
    VirtualModule module;
    if (!module.start(folder, {"--usb", folder + "/usb.sock", "--state", folder + "/base.state"}) ||
        !module.control("auto on").startsWith("ok"))
        return {};
    qputenv("VANTOR_VIRTUAL_USB", (folder + "/usb.sock").toUtf8());
    {
        DialogUnderTest ui;
        ui->controlAs<QPushButton>(1)->click();
        if (ui->box(1036)->count() != 1 || !StoreFingerTemplates(*ui.dialog, {2, 5}))
            return {};
    }
    module.stop();
    return folder + "/base.state";
}

} // namespace

class FaultWalkTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void walk_data();
    void walk();

  private:
    QTemporaryDir dir_;
    QString baseline_, library_, picture_;
};

void FaultWalkTest::initTestCase() {
    if (!VirtualModule::available())
        QSKIP("the vmodule target was not built in this tree");
    baseline_ = MakeBaseline(dir_.path());
    QVERIFY(!baseline_.isEmpty());
    // A library file of two templates, uploaded from the baseline in a clean run.
    library_ = dir_.path() + "/two.mb";
    Walk upload({"upload", 2025, "Save Template success!", false,
                 [&](DialogUnderTest &ui, VirtualModule &, const QString &) {
                     ui.questions->paths = {library_};
                 }},
                baseline_);
    QVERIFY(upload.run(0, {}).done);
    QCOMPARE(ReadAll(library_).size(), 2 * 512);
    picture_ = dir_.path() + "/picture.bmp";
    QImage picture(256, 288, QImage::Format_Grayscale8);
    for (int y = 0; y < 288; ++y)
        for (int x = 0; x < 256; ++x)
            picture.setPixel(x, y,
                             qRgb((x * 3 + y) & 0xFF, (x * 3 + y) & 0xFF, (x * 3 + y) & 0xFF));
    QVERIFY(picture.save(picture_, "BMP"));
}

void FaultWalkTest::walk_data() {
    QTest::addColumn<int>("index");
    QTest::newRow("Enroll") << 0;
    QTest::newRow("Upload Template Library") << 1;
    QTest::newRow("Download Template Library") << 2;
    QTest::newRow("DownImage") << 3;
}

void FaultWalkTest::walk() {
    QFETCH(int, index);
    const QString library = library_, picture = picture_;
    const Operation operations[] = {
        {"Enroll", 2006, "Success to enroll!", false,
         [](DialogUnderTest &ui, VirtualModule &module, const QString &) {
             module.control("place 4 1");
             ui.questions->pageAnswers = {7};
         }},
        {"Upload Template Library", 2025, "Save Template success!", false,
         [](DialogUnderTest &ui, VirtualModule &, const QString &folder) {
             ui.questions->paths = {folder + "/saved.mb"};
         },
         "saved.mb"},
        {"Download Template Library",
         2024,
         "Load Template success!",
         false,
         [library](DialogUnderTest &ui, VirtualModule &, const QString &) {
             ui.questions->pageAnswers = {20};
             ui.questions->paths = {library};
         },
         {},
         20},
        {"DownImage", 2005, "Success to download!", true,
         [picture](DialogUnderTest &ui, VirtualModule &, const QString &) {
             ui.questions->paths = {picture};
         }},
    };
    const Operation &op = operations[index];
    Walk walk(op, baseline_);
    const Outcome clean = walk.run(0, {});
    QVERIFY2(clean.done, qPrintable(clean.text));
    int runs = 0;
    QStringList mishandled;
    for (int n = 1;; ++n) {
        bool reached = false;
        for (const QString &kind : kKinds) {
            const Outcome run = walk.run(n, kind);
            ++runs;
            reached |= run.reached;
            const QString verdict = walk.judge(run, clean);
            if (!verdict.isEmpty())
                mishandled << QString("N=%1 %2: %3").arg(n).arg(kind, verdict);
        }
        if (!reached) {
            qInfo("%s (usb): %d runs over %d commands, %lld mishandled", op.name, runs, n - 1,
                  static_cast<long long>(mishandled.size()));
            break;
        }
    }
    QVERIFY2(mishandled.isEmpty(), qPrintable(mishandled.join("\n")));
}

QTEST_MAIN(FaultWalkTest)
#include "tst_fault_walk.moc"
