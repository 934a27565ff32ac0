// The fault walk of PrintBench's compound operations over USB and the serial line: each
// operation runs again and again in a fresh dialog against a fresh virtual module started from
// one state file, with an answer fault, a refusal or a lost answer armed for its 1st, 2nd, ...
// Nth module command (`arm`), until a run does not reach N. After each run what the module
// keeps (`state`) and the file written must be as the operation's result text says: as a clean
// run leaves them after a success, as before after a failure, either after a result reported
// unknown ("the module may have stored"); a library load that stops keeps the templates it
// reports loaded. The rules are those of tests/fault_walk.
#include "app_fixture.h"

#include "tools/sample_capture_dialog.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace pbtest;

namespace {

const QStringList kKinds = {"noise",   "checksum", "identifier", "drop",
                            "stall 1", "fail 1",   "fail 24",    "lost"};
// What the module keeps, from the `state` reply; the image buffer only where it is the point.
const QStringList kKept = {"pages",     "occupied", "library",  "notepad",
                           "registers", "address",  "password", "firmware"};
// Not a fault: Cancel pressed while the Nth command is held at the module.
const QString kCancel = "cancel";
constexpr int kCancelButton = 2001;
constexpr int kFinishMs = 60000;
// A capture whose answer is lost waits the library's capture answer limit on the serial line
// (on USB the read finds nothing at once): the bound on a run there is that much longer.
constexpr int kCaptureAnswerLimitMs = 160000;
// The capture instructions (PSGetImage, PSGetImage_Enroll), as the held command shows them.
const QStringList kCaptures = {"01", "29"};
// The sample collection's folder in a run's folder, its first number (finger 1, sample 0), its
// samples per finger, and the question after a finger's last sample.
const QString kSampleFolder = "samples";
constexpr int kFirstSample = 10;
constexpr int kSamplesPerFinger = 2;
const QString kChangeFinger = "Please change a finger!";
constexpr int kPollMs = 10;
// The operations walked (rows of walk_data), and a library capacity of the modules for which
// the program keeps the template list in a file of its own.
constexpr int kOperationCount = 7;
constexpr int kListedCapacity = 888;

bool LongWalk() {
    return qgetenv("PRINTBENCH_WALK") == "long";
}

// The kinds walked at command n: every one in the long mode (PRINTBENCH_WALK=long) and for the
// short operations; the table of a continuous enrollment, whose runs are long, takes one answer
// fault in turn, a lost answer and Cancel. Cancel comes first: its run shows which instruction
// the Nth command is (see LostWalked).
QStringList KindsAt(int n, bool continuous) {
    const QStringList all = QStringList{kCancel} + kKinds;
    if (!continuous || LongWalk())
        return all;
    const qsizetype answerFaults = kKinds.size() - 1; // all but "lost"
    return {kCancel, kKinds[(n - 1) % answerFaults], "lost"};
}

// Whether the lost answer is walked at a command of the given instruction: everywhere but at a
// capture on the serial line in the table, where each such run waits the capture answer limit
// (the long mode, scripts/fault-walk, walks it there too).
bool LostWalked(bool serial, const QString &instruction) {
    return !serial || LongWalk() || !kCaptures.contains(instruction);
}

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
    QString output = {};     // a file the operation writes, relative to the run's folder; "" none
    int loadStart = -1;      // a library load: the page its templates go to from
    bool continuous = false; // one enrollment after another, each with its own result text
    // A modal dialog the button opens: driven inside it (Cancel at the held command when asked);
    // returns what it shows at the end.
    std::function<QString(VirtualModule &, const QString &folder, bool cancel, int finishMs,
                          QString &held)>
        modal = {};
    QStringList moduleOptions = {}; // more options of the virtual module
};

struct Outcome {
    bool reached = false;
    QString held; // the instruction of the command held for Cancel, "" when none was
    bool done = false;
    QString text;
    QMap<QString, QString> before, after;
    QByteArray file;
    bool fileExists = false;
    QStringList texts;                 // every text the info area showed, in order
    QStringList questions;             // the yes/no questions asked
    QStringList messages;              // the message boxes shown
    QMap<QString, QByteArray> samples; // the files of the sample folder by name
};

// Records every text set on a control of the dialog (its "rawText" property).
class TextRecorder : public QObject {
  public:
    TextRecorder(QWidget *control, QStringList &texts) : texts_(texts) {
        control->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == "rawText")
            texts_ << watched->property("rawText").toString();
        return false;
    }

  private:
    QStringList &texts_;
};

// The pages a continuous enrollment reported stored, and those it reported it may have stored.
struct EnrollReports {
    QSet<int> stored, maybe;
};

EnrollReports ReportedPages(const QStringList &texts) {
    static const QRegularExpression stored("^Success to enroll!\\r\\nFingerID = (\\d+)\\.");
    static const QRegularExpression maybe("may have stored FingerID = (\\d+)\\.");
    EnrollReports reports;
    for (const QString &text : texts) {
        if (const auto m = stored.match(text); m.hasMatch())
            reports.stored.insert(m.captured(1).toInt());
        if (const auto m = maybe.match(text); m.hasMatch())
            reports.maybe.insert(m.captured(1).toInt());
    }
    return reports;
}

class Walk {
  public:
    Walk(Operation op, QString baseline, bool serial)
        : op_(std::move(op)), baseline_(std::move(baseline)), serial_(serial) {}

    // One run with `kind` armed at command n (0: none).
    Outcome run(int n, const QString &kind) {
        Outcome out;
        Sandbox sandbox;
        const QString folder = sandbox.path("vm");
        QDir().mkpath(folder);
        QFile::copy(baseline_, folder + "/module.state");
        VirtualModule module;
        const QStringList link = serial_ ? QStringList{"--serial", folder + "/com"}
                                         : QStringList{"--usb", folder + "/usb.sock"};
        if (!module.start(folder, link + op_.moduleOptions +
                                      QStringList{"--state", folder + "/module.state"})) {
            out.text = module.error();
            return out;
        }
        DialogUnderTest ui;
        OpenFolderModule(ui, folder, serial_);
        if (ui->box(1036)->count() != 1) {
            out.text = "the module did not open";
            return out;
        }
        op_.prepare(ui, module, sandbox.path(""));
        const TextRecorder recorder(ui->control(1010), out.texts);
        out.before = Fields(module.control("state"));
        const int counted = Fields(module.control("status"))["commands"].toInt();
        const bool cancel = kind == kCancel;
        if (n > 0)
            module.control(QString("arm %1 %2").arg(n).arg(cancel ? "hold" : kind));
        const int finishMs = finishLimitMs();
        if (op_.modal)
            QTimer::singleShot(0, [&] {
                out.text = op_.modal(module, sandbox.path(""), cancel, finishMs, out.held);
            });
        Click(*ui.dialog, op_.button);
        if (cancel && !op_.modal) {
            // Cancel while the Nth command is at the module, then let the module answer it.
            for (int waited = 0; ui->session().Operations().busy() && waited < finishMs;
                 waited += kPollMs) {
                if (const QString held = Fields(module.control("status"))["held"]; held != "none") {
                    out.held = held;
                    Click(*ui.dialog, kCancelButton);
                    module.control("release");
                    break;
                }
                QTest::qWait(kPollMs);
            }
        }
        for (int waited = 0; ui->session().Operations().busy() && waited < finishMs;
             waited += kPollMs)
            QTest::qWait(kPollMs);
        if (ui->session().Operations().busy()) {
            out.text = "the operation did not finish";
            ui->session().Operations().RequestStop();
            for (int waited = 0; ui->session().Operations().busy() && waited < finishMs;
                 waited += kPollMs)
                QTest::qWait(kPollMs);
            return out;
        }
        const auto status = Fields(module.control("status"));
        out.reached = status["armed"] == "none" && status["commands"].toInt() - counted >= n;
        module.control("disarm");
        if (!op_.modal)
            out.text = ui->ControlText(1010);
        out.questions = ui.questions->questions;
        out.messages = ui.questions->messageTexts();
        const QDir samples(sandbox.path(kSampleFolder));
        for (const QString &name : samples.entryList(QDir::Files | QDir::Hidden | QDir::System))
            out.samples[name] = ReadAll(samples.filePath(name));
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
        if (op_.continuous)
            return judgeContinuous(run, clean);
        if (op_.modal)
            return judgeSamples(run, clean);
        if (run.done) {
            if (!same(run.after, clean.after))
                return "reported done, module not as a clean run leaves it";
            if (run.fileExists != clean.fileExists || run.file != clean.file)
                return "reported done, the file is not as a clean run writes it";
            return {};
        }
        const bool unknown = run.text.contains("may have stored");
        // Unknown leaves the file alone: it is as before (none) or, should a future run write
        // it, as a clean run writes it.
        if (unknown && run.fileExists && run.file != clean.file)
            return "reported unknown, the file is neither as before nor as a clean run writes it";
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

    bool serial() const { return serial_; }

  private:
    int finishLimitMs() const { return serial_ ? kCaptureAnswerLimitMs + kFinishMs : kFinishMs; }

    // Each enrollment of a continuous run on its own: the module holds the pages it held before
    // and every page reported stored, perhaps those reported unknown, and nothing else changed.
    QString judgeContinuous(const Outcome &run, const Outcome &clean) const {
        const EnrollReports reports = ReportedPages(run.texts);
        const QSet<int> before = PagesOf(run.before.value("occupied"));
        const QSet<int> found = PagesOf(run.after.value("occupied"));
        const QSet<int> least = before | reports.stored;
        if (!found.contains(least) || !(least | reports.maybe).contains(found))
            return QString("reported stored %1, unknown %2, but pages %3")
                .arg(Listed(reports.stored), Listed(reports.maybe), run.after.value("occupied"));
        for (const QString &key : kKept)
            if (key != "pages" && key != "occupied" && key != "library" &&
                run.after.value(key) != run.before.value(key))
                return "the module's " + key + " changed";
        if (found == PagesOf(clean.after.value("occupied")) &&
            run.after.value("library") != clean.after.value("library"))
            return "the pages of a clean run, but not its templates";
        if (found == before && run.after.value("library") != run.before.value("library"))
            return "no page stored, but the library changed";
        return {};
    }
    // The samples from the first number to the one the dialog shows next are written whole, as a
    // clean run writes them, the one it shows too when it asked to change fingers; no other
    // file; the module keeps what it kept.
    QString judgeSamples(const Outcome &run, const Outcome &clean) const {
        const int shown = run.text.toInt();
        const bool fingerDone = run.questions.contains(kChangeFinger);
        QStringList expected;
        // A number is finger * 10 + sample; after a finger's last sample the next finger's first.
        auto next = [](int number) {
            return number % 10 + 1 == kSamplesPerFinger ? (number / 10 + 1) * 10 : number + 1;
        };
        for (int number = kFirstSample; number < shown || (fingerDone && number == shown);
             number = next(number))
            expected << QString::asprintf("%06d.bmp", number);
        if (QStringList(run.samples.keys()) != expected)
            return QString("the dialog shows %1 (%2), the folder holds %3")
                .arg(run.text, run.messages.join('/'), QStringList(run.samples.keys()).join(','));
        for (const QString &name : expected)
            if (run.samples[name] != clean.samples.value(name))
                return name + " is not as a clean run writes it";
        for (const QString &key : kKept)
            if (run.after.value(key) != run.before.value(key))
                return "the module's " + key + " changed";
        return {};
    }
    static QString Listed(const QSet<int> &pages) {
        QList<int> sorted(pages.begin(), pages.end());
        std::sort(sorted.begin(), sorted.end());
        QStringList words;
        for (int p : sorted)
            words << QString::number(p);
        return words.isEmpty() ? "none" : words.join(',');
    }

    Operation op_;
    QString baseline_;
    bool serial_;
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
                baseline_, false);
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
    QTest::addColumn<bool>("serial");
    const char *names[] = {
        "Enroll",     "Upload Template Library", "Download Template Library", "DownImage",
        "Con Enroll", "sample collection",       "Enroll (template list)"};
    // PRINTBENCH_WALK_LINKS chooses the links walked (default both). On the serial line the
    // program opens the link around each operation.
    const QByteArray links = qEnvironmentVariable("PRINTBENCH_WALK_LINKS", "usb serial").toUtf8();
    if (links.contains("usb"))
        for (int index = 0; index < kOperationCount; ++index)
            QTest::newRow(names[index]) << index << false;
    if (links.contains("serial"))
        for (int index = 0; index < kOperationCount; ++index)
            QTest::addRow("%s (serial)", names[index]) << index << true;
}

void FaultWalkTest::walk() {
    QFETCH(int, index);
    QFETCH(bool, serial);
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
        // Pages 3 and 4; page 5 is listed, its overwrite question is answered No and the page
        // question that follows Cancel, which ends the run.
        {"Con Enroll",
         2007,
         {},
         false,
         [](DialogUnderTest &ui, VirtualModule &module, const QString &) {
             module.control("place 4 1");
             ui.questions->pageAnswers = {3};
         },
         {},
         -1,
         true},
        // Two samples of finger 1; the change-finger question answered No ends the run.
        {"sample collection",
         2017,
         {},
         false,
         [](DialogUnderTest &ui, VirtualModule &module, const QString &folder) {
             module.control("place 4 1");
             QDir().mkpath(folder + "/" + kSampleFolder);
             ui.questions->yesAnswer = false;
         },
         {},
         -1,
         false,
         [](VirtualModule &module, const QString &folder, bool cancel, int finishMs,
            QString &held) -> QString {
             pb::SampleCaptureDialog *dialog = ActiveSampleDialog();
             if (dialog == nullptr)
                 return "no sample collection dialog";
             StartCollecting(*dialog, kSamplesPerFinger, folder + "/" + kSampleFolder,
                             QString::asprintf("%06d", kFirstSample));
             bool cancelled = !cancel;
             for (int waited = 0; dialog->busy() && waited < finishMs; waited += kPollMs) {
                 if (const QString instruction = Fields(module.control("status"))["held"];
                     !cancelled && instruction != "none") {
                     held = instruction;
                     qobject_cast<QPushButton *>(
                         dialog->control(pb::sample_dialog::kStopContinuous))
                         ->click();
                     module.control("release");
                     cancelled = true;
                 }
                 QTest::qWait(kPollMs);
             }
             return FinishCollecting(*dialog);
         }},
        // Enroll on a module of a capacity for which the program keeps its own template list
        // file: FGTemplate.dat in the current folder gains the page only when stored.
        {"Enroll (template list)",
         2006,
         "Success to enroll!",
         false,
         [](DialogUnderTest &ui, VirtualModule &module, const QString &) {
             module.control("place 4 1");
             ui.questions->pageAnswers = {7};
         },
         "FGTemplate.dat",
         -1,
         false,
         {},
         {"--capacity", QString::number(kListedCapacity)}},
    };
    const Operation &op = operations[index];
    Walk walk(op, baseline_, serial);
    const Outcome clean = walk.run(0, {});
    if (op.modal)
        QCOMPARE(clean.samples.size(), kSamplesPerFinger);
    else if (op.continuous)
        QCOMPARE(ReportedPages(clean.texts).stored, (QSet<int>{3, 4}));
    else
        QVERIFY2(clean.done, qPrintable(clean.text));
    if (!op.output.isEmpty())
        QVERIFY2(clean.fileExists && !clean.file.isEmpty(), qPrintable(op.output));
    int runs = 0, lostLeft = 0;
    QStringList mishandled;
    for (int n = 1;; ++n) {
        bool reached = false;
        QString instruction; // the Nth command's, from the Cancel run that held it
        for (const QString &kind : KindsAt(n, op.continuous)) {
            if (kind == "lost" && !LostWalked(serial, instruction)) {
                ++lostLeft;
                continue;
            }
            const Outcome run = walk.run(n, kind);
            ++runs;
            reached |= run.reached;
            if (kind == kCancel)
                instruction = run.held;
            const QString verdict = walk.judge(run, clean);
            if (!verdict.isEmpty())
                mishandled << QString("N=%1 %2: %3").arg(n).arg(kind, verdict);
        }
        if (!reached) {
            qInfo("%s (%s): %d runs over %d commands, %lld mishandled, %d lost capture answers "
                  "left to the long mode",
                  op.name, serial ? "serial" : "usb", runs, n - 1,
                  static_cast<long long>(mishandled.size()), lostLeft);
            break;
        }
    }
    QVERIFY2(mishandled.isEmpty(), qPrintable(mishandled.join("\n")));
}

QTEST_MAIN(FaultWalkTest)
#include "tst_fault_walk.moc"
