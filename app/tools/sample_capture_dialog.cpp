#include "sample_capture_dialog.h"

#include "../controls/drag_anywhere.h"

#include "../shell/dialog_thread.h"
#include "../shell/dialog_units.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "../shell/user_file_places.h"
#include "../shell/user_files.h"
#include "sample_capture_numbers.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPushButton>
#include <QWindow>

namespace pb {

namespace {

using namespace sample_dialog;

QString Utf8(const char *text) {
    return QString::fromUtf8(text);
}

// A picture file: read by the user-file rule, so that a FIFO or a device cannot stall the dialog.
constexpr qint64 kMaxPictureBytes = 64 << 20;

// Gives a null image when the file cannot be read or decoded. ShowLogo relies on that to choose
// its fallback, and SetImageBox then clears the box.
QImage LoadPicture(const QString &path) {
    QImage image;
    if (path.startsWith(":/")) // a picture built into the program
        image.load(path);
    else if (const std::optional<QByteArray> bytes = ReadUserFile(path, kMaxPictureBytes))
        image.loadFromData(*bytes);
    return image;
}

} // namespace

SampleCaptureDialog::SampleCaptureDialog(DeviceHandle handle, unsigned int address,
                                         Questions &questions, QWidget *parent,
                                         const std::atomic<bool> *flip)
    : QDialog(parent), link_{handle, address}, questions_(questions),
      flip_(flip != nullptr ? *flip : noFlip_) {
    new DragAnywhere(this);
    CreateControls();
    SetTexts();
    ConnectButtons();
    SetBusy(false);
    ShowLogo();
}

// The worker uses this object, so it must have ended before the members are destroyed. The stop
// request comes first; without it JoinWorker would wait for the whole capture series.
SampleCaptureDialog::~SampleCaptureDialog() {
    captureStop_ = 1;
    JoinWorker();
}

void SampleCaptureDialog::CreateControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    // The image box keeps the image's own size; the other controls sit to its right.
    const int left = 256 + du.x(14);
    auto place = [&](QWidget *widget, int id, int x, int y, int w, int h) {
        widget->setObjectName(QString("ctl%1").arg(id));
        widget->setGeometry(left + du.x(x), du.y(y), du.x(w), du.y(h));
        controls_.insert(id, widget);
    };
    auto *image = new QLabel(this);
    image->setObjectName("ctl1000");
    image->setGeometry(du.x(7), du.y(7), 256, 288);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    controls_.insert(kImageBox, image);

    place(new QLabel(this), 1001, 0, 9, 80, 10);
    place(new QLineEdit("5", this), kSamplesBox, 82, 7, 30, 13);
    place(new QLabel(this), 1002, 0, 27, 112, 10);
    place(new QLineEdit(this), kFolderBox, 0, 39, 96, 13);
    place(new QPushButton(this), kBrowse, 98, 39, 14, 13);

    place(new QGroupBox(this), 1003, 0, 60, 112, 58);
    place(new QLabel(this), 1004, 5, 75, 46, 10);
    place(new QLineEdit("000000", this), kContinuousNumber, 52, 73, 54, 13);
    place(new QPushButton(this), kStart, 6, 95, 48, 15);
    place(new QPushButton(this), kStopContinuous, 58, 95, 48, 15);

    place(new QGroupBox(this), 1005, 0, 124, 112, 58);
    place(new QLabel(this), 1006, 5, 139, 46, 10);
    place(new QLineEdit("000000", this), kSingleNumber, 52, 137, 54, 13);
    place(new QPushButton(this), kCapture, 6, 159, 48, 15);
    place(new QPushButton(this), kStopSingle, 58, 159, 48, 15);

    place(new QPushButton(this), kExit, 58, 190, 54, 15);

    for (int id : {kSamplesBox, kFolderBox, kContinuousNumber, kSingleNumber}) {
        auto *edit = qobject_cast<QLineEdit *>(control(id));
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Text, QColor(250, 50, 50));
        edit->setPalette(colours);
    }
    // Enter must not start a capture by accident.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    // The boxes of the groups are drawn behind their contents.
    control(1003)->lower();
    control(1005)->lower();
    qobject_cast<QLineEdit *>(control(kFolderBox))->setText(SampleFolderStart());
    setFixedSize(left + du.x(119), std::max(288 + du.y(14), du.y(212)));
}

void SampleCaptureDialog::SetTexts() {
    const bool chinese = IsChinese();
    auto set = [&](int id, const char *zh, const char *en) {
        const QString text = chinese ? Utf8(zh) : QString::fromUtf8(en);
        if (auto *label = qobject_cast<QLabel *>(control(id)))
            label->setText(text);
        else if (auto *button = qobject_cast<QPushButton *>(control(id)))
            button->setText(text);
        else if (auto *group = qobject_cast<QGroupBox *>(control(id)))
            group->setTitle(text);
    };
    setWindowTitle(chinese ? Utf8("采集样本") : "Capture fingerprint");
    set(1001, "每根手指样本个数: ", "Each finger number: ");
    set(1002, "指纹库路径:", "Fingerprint database path:");
    set(1003, "连续采集图像", "Continuous Capture");
    set(1004, "图像编号:", "FG_Number:");
    set(1005, "采集单幅图像", "Capture One");
    set(1006, "图像编号:", "FG_Number:");
    set(kBrowse, "...", "...");
    set(kStart, "开始采集", "Start Capture");
    set(kStopContinuous, "取消", "Cancel");
    set(kCapture, "采集", "Capture");
    set(kStopSingle, "取消", "Cancel");
    set(kExit, "退出", "Exit");
}

void SampleCaptureDialog::ConnectButtons() {
    auto on = [this](int id, void (SampleCaptureDialog::*handler)()) {
        connect(qobject_cast<QPushButton *>(control(id)), &QPushButton::clicked, this, handler);
    };
    on(kBrowse, &SampleCaptureDialog::OnChooseFolder);
    on(kStart, &SampleCaptureDialog::OnStartCapture);
    on(kCapture, &SampleCaptureDialog::OnCaptureOne);
    // Both Cancel buttons request a stop; the worker notices it at its next poll.
    connect(qobject_cast<QPushButton *>(control(kStopContinuous)), &QPushButton::clicked, this,
            [this] { captureStop_ = 1; });
    connect(qobject_cast<QPushButton *>(control(kStopSingle)), &QPushButton::clicked, this,
            [this] { captureStop_ = 1; });
    connect(qobject_cast<QPushButton *>(control(kExit)), &QPushButton::clicked, this,
            &SampleCaptureDialog::reject);
}

QString SampleCaptureDialog::text(int id) const {
    if (auto *edit = qobject_cast<QLineEdit *>(control(id)))
        return edit->text();
    if (auto *label = qobject_cast<QLabel *>(control(id)))
        return label->text();
    if (auto *button = qobject_cast<QPushButton *>(control(id)))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(control(id)))
        return group->title();
    return {};
}

void SampleCaptureDialog::SetBusy(bool busy) {
    busy_ = busy;
    for (int id : {kBrowse, kStart, kCapture, kExit})
        control(id)->setEnabled(!busy);
    for (int id : {kStopContinuous, kStopSingle})
        control(id)->setEnabled(busy);
}

void SampleCaptureDialog::ShowLogo() {
    QImage logo;
    const QString path = LogoPath.get();
    if (QFile::exists(path))
        logo = LoadPicture(path);
    // Covers both a missing logo file and one that exists but cannot be decoded.
    if (logo.isNull())
        logo = LoadPicture(":/logo.bmp");
    SetImageBox(logo, true);
}

void SampleCaptureDialog::SetImageBox(const QImage &image, bool logo) {
    logoShown_ = logo;
    imageInBox_ = image;
    qobject_cast<QLabel *>(control(kImageBox))
        ->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void SampleCaptureDialog::Tell(const QString &chinese, const QString &english) {
    questions_.message(IsChinese() ? chinese : english, "PrintBench", MessageIcon::Exclamation);
}

// The Exit button, the Escape key and the window's close button all lead here, so returning early
// keeps the dialog open until the worker has finished.
void SampleCaptureDialog::reject() {
    if (busy_)
        return;
    QDialog::reject();
}

void SampleCaptureDialog::paintEvent(QPaintEvent *event) {
    // A repaint of the whole idle dialog (shown again, uncovered) brings the logo back, so a
    // captured image stays only until then. Repaints caused by a child control do not count.
    if (!busy_ && !logoShown_ && event->rect().contains(rect()))
        ShowLogo();
    QDialog::paintEvent(event);
}

void SampleCaptureDialog::OnStartCapture() {
    bool number = false;
    const int samples = text(kSamplesBox).trimmed().toInt(&number);
    if (!number) {
        questions_.message("Please enter an integer.", "PrintBench", MessageIcon::Exclamation);
        control(kSamplesBox)->setFocus();
        return;
    }
    if (samples < 1 || samples > 10) {
        Tell(Utf8("请输入正确的样本个数！"), "Please the correct number");
        return;
    }
    const QString folder = text(kFolderBox);
    if (folder.isEmpty()) {
        Tell(Utf8("请输入正确的指纹库目录！"), "Please select a fingerprint folder!");
        return;
    }
    const ContinuousSettings settings{folder, samples, text(kContinuousNumber)};
    StartWorker(
        [this, settings] { RunContinuousCapture(link_, settings, captureStop_, flip_, *this); });
}

void SampleCaptureDialog::OnCaptureOne() {
    const QString folder = text(kFolderBox);
    if (folder.isEmpty()) {
        Tell(Utf8("请输入正确的指纹库目录！"), "Please select a fingerprint folder!");
        return;
    }
    const QString path = SampleFilePath(folder, text(kSingleNumber));
    StartWorker([this, path] { CaptureSample(link_, path, captureStop_, flip_, *this); });
}

// Joining comes first, because assigning to a std::thread that is still joinable terminates the
// program. The stop flag is cleared after the join, since a finished worker leaves it at 1.
// workerRunning_ is set before the thread exists, so that JoinWorker cannot mistake a worker just
// launched for one that has finished.
void SampleCaptureDialog::StartWorker(std::function<void()> work) {
    JoinWorker();
    SetBusy(true);
    captureStop_ = 0;
    workerRunning_ = true;
    worker_ = std::thread([this, work = std::move(work)] {
        work();
        captureStop_ = 1;
        // The running flag is cleared only after this call. If it were cleared earlier, JoinWorker
        // could stop processing events and block in join while the worker waits for that same
        // thread.
        RunOnThreadOf(this, [this] { SetBusy(false); });
        workerRunning_ = false;
    });
}

void SampleCaptureDialog::JoinWorker() {
    // The worker may be waiting for the dialog's thread (a message box, a box update), so the
    // events keep flowing while it finishes.
    while (workerRunning_.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // A thread that was never started is not joinable. Otherwise the worker has only its return
    // left at this point, so the join is short.
    if (worker_.joinable())
        worker_.join();
}

void SampleCaptureDialog::OnChooseFolder() {
    const QString title = IsChinese() ? Utf8("浏览文件夹") : "Browse folder";
    auto warn = [this](const QString &format, const QString &path) {
        questions_.message(QString(format).arg(path), "PrintBench", MessageIcon::Exclamation);
    };
    // The chooser stays open (is asked again) until a usable folder is chosen or it is cancelled.
    for (;;) {
        const QString path = questions_.chooseFolder(title);
        if (path.isEmpty())
            return;
        if (!IsValidFolderPath(path)) {
            warn("The folder:\n\n%1\n\nis invalid. Please reenter.", path);
            continue;
        }
        if (!QFileInfo(path).isDir()) {
            if (!questions_.yesNo(QString("The folder:\n\n%1\n\ndoes not exist. Do you want the "
                                          "folder to be created?")
                                      .arg(path),
                                  "PrintBench"))
                continue;
            if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
                warn("The folder:\n\n%1\n\ncan not be created. Please double check.", path);
                continue;
            }
        }
        qobject_cast<QLineEdit *>(control(kFolderBox))->setText(path);
        return;
    }
}

// For calls from the worker, whereas Tell is for the dialog's own thread. This function and the
// three below capture by reference, so they need RunOnThreadOf to return only after the lambda has
// run; askChangeFinger also reads its answer directly afterwards.
void SampleCaptureDialog::tell(const QString &text) {
    RunOnThreadOf(this, [&] { questions_.message(text, "PrintBench", MessageIcon::Exclamation); });
}

bool SampleCaptureDialog::askChangeFinger() {
    bool ok = false;
    RunOnThreadOf(this, [&] {
        ok = questions_.yesNo(IsChinese() ? Utf8("请换手指！") : "Please change a finger!",
                              "PrintBench");
    });
    return ok;
}

void SampleCaptureDialog::showNumber(const QString &number) {
    RunOnThreadOf(this,
                  [&] { qobject_cast<QLineEdit *>(control(kContinuousNumber))->setText(number); });
}

// The picture is loaded on the dialog's thread too. Passing false marks it as a captured image,
// which the next full repaint of the idle dialog replaces with the logo.
void SampleCaptureDialog::showImage(const QString &path) {
    RunOnThreadOf(this, [&] { SetImageBox(LoadPicture(path), false); });
}

void RunSampleCaptureDialog(DeviceHandle handle, unsigned int address, Questions &questions,
                            const std::atomic<bool> &flip, QWidget *parent) {
    SampleCaptureDialog dialog(handle, address, questions, parent, &flip);
    dialog.exec();
}

} // namespace pb
