// Which handler each control of the main dialog runs.
#include "../operations/enrollment.h"
#include "../operations/image_capture.h"
#include "../operations/match_search.h"
#include "../operations/template_list.h"
#include "../tools/small_commands.h"
#include "../tools/template_files.h"
#include "../tools/tool_entry_points.h"
#include "control_ids.h"
#include "print_bench_dlg.h"
#include "program_state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>

namespace ctl = pb::ctl;

namespace {

// Runs an action after every mouse click that the template list has handled, on a row or on its
// empty part, which drops the selection (keyboard moves of the selection do not count).
class ClickWatcher : public QObject {
  public:
    // The view is also the QObject parent, so the watcher is deleted together with the list and
    // view_ cannot outlive its target.
    ClickWatcher(QAbstractItemView *view, std::function<void()> action)
        : QObject(view), view_(view), action_(std::move(action)) {}

  protected:
    // Returns false on every path, so the release still travels on to the list and its normal
    // handling stays intact.
    bool eventFilter(QObject *, QEvent *event) override {
        // The button is not looked at: releasing the right or middle button counts as a click too.
        if (event->type() == QEvent::MouseButtonRelease) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // indexAt expects viewport coordinates. The event's position already has them because
            // the filter sits on the viewport; installed on another widget, the point would need
            // mapping first.
            if (!view_->indexAt(mouse->position().toPoint()).isValid())
                view_->clearSelection();
            // Runs after the clearing above, so the action finds no selected row when the empty
            // part was clicked.
            action_();
        }
        return false;
    }

  private:
    QAbstractItemView *view_;
    std::function<void()> action_;
};

} // namespace

void CPrintBenchDlg::ConnectHandlers() {
    auto onClick = [this](int id, void (CPrintBenchDlg::*handler)()) {
        connect(controlAs<QPushButton>(id), &QPushButton::clicked, this, handler);
    };
    auto onSelect = [this](int id, void (CPrintBenchDlg::*handler)()) {
        connect(box(id), &QComboBox::activated, this, handler);
    };
    onClick(ctl::kOpenDevice, &CPrintBenchDlg::OnOpenDevice);
    onClick(ctl::kCloseDevice, &CPrintBenchDlg::OnCloseDevice);
    onClick(ctl::kCancel, &CPrintBenchDlg::OnCancel);
    connect(controlAs<QPushButton>(ctl::kExit), &QPushButton::clicked, this, [this] { done(0); });
    onSelect(ctl::kLanguage, &CPrintBenchDlg::OnLanguageChanged);
    onSelect(ctl::kOpenedDevices, &CPrintBenchDlg::SelectedDeviceChanged);
    onSelect(ctl::kBaudSetting, &CPrintBenchDlg::OnBaudSettingChanged);
    onSelect(ctl::kPacketSize, &CPrintBenchDlg::OnPacketSizeChanged);
    onSelect(ctl::kSecurityLevel, &CPrintBenchDlg::OnSecurityLevelChanged);
    onSelect(ctl::kSensorType, &CPrintBenchDlg::OnSensorTypeChanged);
    connect(controlAs<QPushButton>(ctl::kCapture), &QPushButton::clicked, this,
            [this] { pb::StartCapture(*this); });
    connect(controlAs<QPushButton>(ctl::kConCapture), &QPushButton::clicked, this,
            [this] { pb::StartConCapture(*this); });
    connect(controlAs<QPushButton>(ctl::kSaveImage), &QPushButton::clicked, this,
            [this] { pb::SaveImage(*this); });
    connect(controlAs<QPushButton>(ctl::kLoadImage), &QPushButton::clicked, this,
            [this] { pb::LoadImage(*this); });
    connect(controlAs<QPushButton>(ctl::kEnroll), &QPushButton::clicked, this,
            [this] { pb::StartEnroll(*this); });
    connect(controlAs<QPushButton>(ctl::kConEnroll), &QPushButton::clicked, this,
            [this] { pb::StartConEnroll(*this); });
    connect(controlAs<QPushButton>(ctl::kMatch), &QPushButton::clicked, this,
            [this] { pb::StartMatch(*this); });
    connect(controlAs<QPushButton>(ctl::kSearch), &QPushButton::clicked, this,
            [this] { pb::StartSearch(*this); });
    connect(controlAs<QPushButton>(ctl::kConSearch), &QPushButton::clicked, this,
            [this] { pb::StartContinuousSearch(*this, false); });
    connect(controlAs<QPushButton>(ctl::kQuickSearch), &QPushButton::clicked, this,
            [this] { pb::StartContinuousSearch(*this, true); });
    connect(controlAs<QPushButton>(ctl::kReadNotepad), &QPushButton::clicked, this,
            [this] { pb::ReadNotepad(*this); });
    connect(controlAs<QPushButton>(ctl::kWriteNotepad), &QPushButton::clicked, this,
            [this] { pb::WriteNotepad(*this); });
    connect(controlAs<QPushButton>(ctl::kRandom), &QPushButton::clicked, this,
            [this] { pb::ShowRandomNumber(*this); });
    connect(controlAs<QPushButton>(ctl::kTemplateCount), &QPushButton::clicked, this,
            [this] { pb::ShowTemplateCount(*this); });
    connect(controlAs<QPushButton>(ctl::kDownFingerDb), &QPushButton::clicked, this,
            [this] { pb::StartDownFingerDB(*this); });
    connect(controlAs<QPushButton>(ctl::kUpFingerDb), &QPushButton::clicked, this,
            [this] { pb::StartUpFingerDB(*this); });
    connect(controlAs<QPushButton>(ctl::kUpOneFinger), &QPushButton::clicked, this,
            [this] { pb::UpOneFinger(*this); });
    connect(controlAs<QPushButton>(ctl::kDeleteOne), &QPushButton::clicked, this,
            [this] { pb::DeleteOneTemplate(*this); });
    connect(controlAs<QPushButton>(ctl::kEmpty), &QPushButton::clicked, this,
            [this] { pb::EmptyTemplateLibrary(*this); });
    auto *list = controlAs<QAbstractItemView>(ctl::kTemplateList);
    list->viewport()->installEventFilter(
        new ClickWatcher(list, [this] { pb::TemplateListClicked(*this); }));
    connect(controlAs<QPushButton>(ctl::kCaptureImageDb), &QPushButton::clicked, this,
            [this] { pb::OpenSampleCapture(*this); });
    connect(controlAs<QPushButton>(ctl::kDownImage), &QPushButton::clicked, this,
            [this] { pb::DownloadImageTemplate(*this); });
    connect(controlAs<QPushButton>(ctl::kImageChange), &QPushButton::clicked, this,
            [this] { pb::ConvertUruImage(*this); });
}

// Asks the operations to stop before it enables all three control groups. The baud and packet size
// boxes, 1067 and 1068, still come back only for a COM module, as EnableControls decides. The
// final 1 gives the message the success colour.
void CPrintBenchDlg::OnCancel() {
    operations_->RequestStop();
    EnableControls(1, 1, 1);
    ShowMessage(QString::fromUtf8("操作被取消!"), "The operation was canceled.", 1);
}
