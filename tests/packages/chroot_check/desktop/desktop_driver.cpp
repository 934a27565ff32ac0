// A hand at the installed PrintBench: loaded into the program with LD_PRELOAD, it clicks the
// dialog's buttons and answers its page dialog as a user does, and writes what the dialog showed
// into a file. Built by the chroot check against the system's Qt, not part of any package.
//
//   PRINTBENCH_DRIVE=first   Open Device, Capture, Enroll at page 5, Ctrl+7 (settings written
//                            anew), then sensor type TYPE2 (stored by the program)
//   PRINTBENCH_DRIVE=second  the sensor type it started with, then Open Device and the template
//                            list
//   PRINTBENCH_DRIVE_OUT=FILE  the lines "name: value" it saw; the last line is "done" or
//                              "failed: why"
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kPollMs = 100;
constexpr int kStepLimitMs = 30000;
constexpr int kEnrollPage = 5;
constexpr int kType2Index = 3; // the sensor type box's entry for TYPE2

QFile *out = nullptr;

void Say(const QString &line) {
    out->write((line + "\n").toUtf8());
    out->flush();
}

QWidget *MainDialog() {
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->findChild<QAbstractButton *>("ctl2002"))
            return widget;
    return nullptr;
}

template <typename T> T *Control(int id) {
    QWidget *dialog = MainDialog();
    return dialog ? dialog->findChild<T *>(QString("ctl%1").arg(id)) : nullptr;
}

QString Text(int id) {
    QWidget *widget = Control<QWidget>(id);
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *line = qobject_cast<QLineEdit *>(widget))
        return line->text();
    if (auto *edit = qobject_cast<QTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(widget))
        return plain->toPlainText();
    return {};
}

QString OneLine(QString text) {
    return text.replace("\r\n", " / ").replace('\n', " / ");
}

// A step: an action, then a condition polled until it holds or the step's time is up.
struct Step {
    QString name;
    std::function<void()> act;
    std::function<bool()> done;
};

std::vector<Step> steps;
size_t current = 0;
int waited = 0;
bool acted = false;

void Finish(const QString &last) {
    Say(last);
    if (QWidget *dialog = MainDialog())
        if (auto *d = qobject_cast<QDialog *>(dialog))
            d->done(0);
    // The program's own end, or this one if the dialog does not close.
    QTimer::singleShot(5000, [] { std::_Exit(0); });
}

void Tick() {
    if (current == steps.size())
        return Finish("done");
    Step &step = steps[current];
    if (!acted) {
        if (!MainDialog()) {
            if ((waited += kPollMs) > kStepLimitMs)
                return Finish("failed: no PrintBench dialog");
            QTimer::singleShot(kPollMs, Tick);
            return;
        }
        acted = true;
        waited = 0;
        step.act();
    }
    if (step.done()) {
        Say(step.name + ": " + OneLine(Text(1010)));
        ++current;
        acted = false;
        waited = 0;
    } else if ((waited += kPollMs) > kStepLimitMs) {
        return Finish("failed: " + step.name + " (info: " + OneLine(Text(1010)) + ")");
    }
    QTimer::singleShot(kPollMs, Tick);
}

void Click(int id) {
    if (auto *button = Control<QAbstractButton>(id))
        button->click();
}

// The page dialog of Enroll, answered when it shows.
void AnswerPageDialog() {
    QWidget *modal = QApplication::activeModalWidget();
    auto *page = modal ? modal->findChild<QLineEdit *>("ctl1058") : nullptr;
    if (page == nullptr) {
        QTimer::singleShot(kPollMs, AnswerPageDialog);
        return;
    }
    page->setText(QString::number(kEnrollPage));
    if (auto *ok = modal->findChild<QAbstractButton *>("ctl1"))
        ok->click();
}

bool InfoHas(const char *text) {
    return Text(1010).contains(QLatin1String(text));
}

void Start() {
    out = new QFile(qEnvironmentVariable("PRINTBENCH_DRIVE_OUT"));
    if (!out->open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::_Exit(70);
    const QString mode = qEnvironmentVariable("PRINTBENCH_DRIVE");
    if (mode == "first") {
        steps = {
            {"open", [] { Click(1); },
             [] {
                 auto *b = Control<QAbstractButton>(2002);
                 return b && b->isEnabled();
             }},
            {"capture", [] { Click(2002); }, [] { return InfoHas("Capture Success"); }},
            {"enroll",
             [] {
                 QTimer::singleShot(0, AnswerPageDialog);
                 Click(2006);
             },
             [] { return InfoHas("enroll") && !InfoHas("put your finger"); }},
            {"ctrl+7",
             [] {
                 QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::ControlModifier, "7");
                 QApplication::sendEvent(MainDialog(), &press);
             },
             [] { return true; }},
            {"sensor type",
             [] {
                 // As a user's choice in the box: the program stores it when it is activated.
                 if (auto *box = Control<QComboBox>(1076)) {
                     box->setCurrentIndex(kType2Index);
                     Q_EMIT box->activated(kType2Index);
                 }
             },
             [] {
                 auto *box = Control<QComboBox>(1076);
                 return box && box->currentIndex() == kType2Index;
             }},
        };
    } else {
        steps = {
            {"started", [] {},
             [] {
                 auto *box = Control<QComboBox>(1076);
                 if (box)
                     Say("sensor type: " + box->currentText() + " (" +
                         QString::number(box->currentIndex()) + ")");
                 return box != nullptr;
             }},
            {"open", [] { Click(1); },
             [] {
                 auto *b = Control<QAbstractButton>(2002);
                 return b && b->isEnabled();
             }},
            {"template list", [] {},
             [] {
                 auto *list = Control<QTableWidget>(1038);
                 if (!list || list->rowCount() == 0)
                     return false;
                 QStringList rows;
                 for (int row = 0; row < list->rowCount(); ++row)
                     rows << (list->item(row, 0) ? list->item(row, 0)->text() : "?");
                 Say("template list: " + rows.join(' '));
                 return true;
             }},
        };
    }
    QTimer::singleShot(kPollMs, Tick);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
