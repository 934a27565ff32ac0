// The display operations of the main dialog. Each may be called from a worker; it then runs on
// the dialog's thread and returns when it has taken effect.
#include "control_ids.h"
#include "dialog_thread.h"
#include "image_window.h"
#include "operation_log.h"
#include "print_bench_dlg.h"
#include "program_state.h"
#include "user_files.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>

namespace ctl = pb::ctl;

namespace {

constexpr int kOperationIds[] = {ctl::kCloseDevice, ctl::kTemplateList, ctl::kShowImage,
                                 ctl::kReplaceTemplate};
constexpr int kConfigurationIds[] = {ctl::kOpenDevice, ctl::kOpenedDevices, ctl::kDeviceType,
                                     ctl::kComPort,    ctl::kLanguage,      ctl::kPassword,
                                     ctl::kDeviceId,   ctl::kAddress};

// A picture file (the logo, the temporary image, a chosen BMP): read by the user-file rule, so
// that a FIFO or a device in its place cannot stall the dialog.
constexpr qint64 kMaxPictureBytes = 64 << 20;

QImage LoadBitmap(const QString &path) {
    QImage image;
    if (path.startsWith(":/")) // a picture built into the program
        image.load(path);
    else if (const std::optional<QByteArray> bytes = pb::ReadUserFile(path, kMaxPictureBytes))
        image.loadFromData(*bytes);
    return image;
}

} // namespace

void CPrintBenchDlg::EnableControls(int operations, int cancel, int configuration) {
    pb::RunOnThreadOf(this, [&] {
        for (int id : ctl::kOperationButtons)
            if (QWidget *widget = control(id))
                widget->setEnabled(operations != 0);
        for (int id : kOperationIds)
            control(id)->setEnabled(operations != 0);
        control(ctl::kCancel)->setEnabled(cancel != 0);
        for (int id : kConfigurationIds)
            control(id)->setEnabled(configuration != 0);
        if (operations != 0) {
            control(ctl::kSecurityLevel)->setEnabled(true);
            const bool com = m.deviceTypeIndex == kDeviceCom;
            control(ctl::kBaudSetting)->setEnabled(com);
            control(ctl::kPacketSize)->setEnabled(com);
        } else {
            for (int id : {ctl::kBaudSetting, ctl::kPacketSize, ctl::kSecurityLevel})
                control(id)->setEnabled(false);
        }
    });
}

void CPrintBenchDlg::ShowInfo(const QString &text, int success) {
    pb::RunOnThreadOf(this, [&] {
        InfoSuccess = success;
        SetControlText(ctl::kInfo, text);
        ColourInfoArea();
        if (LogEnabled.load() != 0)
            AppendLog(QString::fromUtf8(pb::LogLine(text)));
    });
}

void CPrintBenchDlg::ShowMessage(const QString &chinese, const QString &english, int success) {
    ShowInfo(IsChinese() ? chinese : english, success);
}

void CPrintBenchDlg::ShowProgress(const QString &chinese, const QString &english) {
    pb::RunOnThreadOf(this, [&] {
        InfoSuccess = 1;
        SetControlText(ctl::kInfo, IsChinese() ? chinese : english);
        ColourInfoArea();
        // The dialog's thread may be busy with the step itself, so the text is drawn now.
        control(ctl::kInfo)->repaint();
    });
}

void CPrintBenchDlg::ShowLogo() {
    pb::RunOnThreadOf(this, [&] {
        const QString path = LogoPath.get();
        QImage logo;
        if (QFile::exists(path))
            logo = LoadBitmap(path);
        if (logo.isNull())
            logo = LoadBitmap(":/logo.bmp");
        SetImageBox(logo);
        ImageShown = 0;
    });
}

void CPrintBenchDlg::ShowImageFile(const QString &path) {
    pb::RunOnThreadOf(this, [&] {
        const QString file = path.isEmpty() ? TempImagePath.get() : path;
        // A name of one of the program's own pictures first, then a file.
        QImage image;
        if (QFile::exists(":/" + file))
            image = LoadBitmap(":/" + file);
        if (image.isNull())
            image = LoadBitmap(file);
        // The image window follows every new image (not the logo).
        if (SetImageBox(image) && imageWindow_ != nullptr && !image.isNull())
            imageWindow_->showPicture(image);
        ImageShown = 1;
    });
}

bool CPrintBenchDlg::SetImageBox(const QImage &image) {
    // Only a changed picture is handed over, so that a repaint does not cause another one.
    if (image.isNull() == imageInBox_.isNull() && image == imageInBox_)
        return false;
    imageInBox_ = image;
    controlAs<QLabel>(ctl::kImageBox)
        ->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
    return true;
}

QImage CPrintBenchDlg::shownImage() const {
    return imageInBox_;
}
