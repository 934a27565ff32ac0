// Which handler each control of the main dialog runs.
#include "../operations/enrollment.h"
#include "../operations/image_capture.h"
#include "../operations/match_search.h"
#include "../operations/template_list.h"
#include "../tools/small_commands.h"
#include "../tools/template_files.h"
#include "../tools/tool_entry_points.h"
#include "print_bench_dlg.h"
#include "program_state.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <functional>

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

// Binds controls by their numeric ids and has to run once, after the controls exist. A second run
// would add a second connection to every button and box, and each click would then start its
// operation twice.
void CPrintBenchDlg::ConnectHandlers() {
    // For handlers that are members of the dialog; the checked flag that clicked carries is
    // dropped because the handlers take no argument.
    auto onClick = [this](int id, void (CPrintBenchDlg::*handler)()) {
        connect(controlAs<QPushButton>(id), &QPushButton::clicked, this, handler);
    };
    // activated is emitted when the operator picks an item, even the one already current, and not
    // when code changes the index. Filling or setting a box from the program therefore does not
    // run these handlers.
    auto onSelect = [this](int id, void (CPrintBenchDlg::*handler)()) {
        connect(box(id), &QComboBox::activated, this, handler);
    };
    onClick(1, &CPrintBenchDlg::OnOpenDevice);
    onClick(1057, &CPrintBenchDlg::OnCloseDevice);
    onClick(2001, &CPrintBenchDlg::OnCancel);
    // Ends the dialog with result 0, which is QDialog::Rejected.
    connect(controlAs<QPushButton>(2), &QPushButton::clicked, this, [this] { done(0); });
    onSelect(1056, &CPrintBenchDlg::OnLanguageChanged);
    onSelect(1036, &CPrintBenchDlg::SelectedDeviceChanged);
    onSelect(1067, &CPrintBenchDlg::OnBaudSettingChanged);
    onSelect(1068, &CPrintBenchDlg::OnPacketSizeChanged);
    onSelect(1069, &CPrintBenchDlg::OnSecurityLevelChanged);
    onSelect(1076, &CPrintBenchDlg::OnSensorTypeChanged);
    // From here on the operations are free functions that take the dialog, hence the lambdas.
    // Passing this as context ties each connection to the dialog's life and runs the call on its
    // thread.
    connect(controlAs<QPushButton>(2002), &QPushButton::clicked, this,
            [this] { pb::StartCapture(*this); });
    connect(controlAs<QPushButton>(2003), &QPushButton::clicked, this,
            [this] { pb::StartConCapture(*this); });
    connect(controlAs<QPushButton>(2004), &QPushButton::clicked, this,
            [this] { pb::SaveImage(*this); });
    connect(controlAs<QPushButton>(2005), &QPushButton::clicked, this,
            [this] { pb::LoadImage(*this); });
    connect(controlAs<QPushButton>(2006), &QPushButton::clicked, this,
            [this] { pb::StartEnroll(*this); });
    connect(controlAs<QPushButton>(2007), &QPushButton::clicked, this,
            [this] { pb::StartConEnroll(*this); });
    connect(controlAs<QPushButton>(2008), &QPushButton::clicked, this,
            [this] { pb::StartMatch(*this); });
    connect(controlAs<QPushButton>(2009), &QPushButton::clicked, this,
            [this] { pb::StartSearch(*this); });
    // Buttons 2010 and 2011 share one function; the flag is all that tells them apart.
    connect(controlAs<QPushButton>(2010), &QPushButton::clicked, this,
            [this] { pb::StartContinuousSearch(*this, false); });
    connect(controlAs<QPushButton>(2011), &QPushButton::clicked, this,
            [this] { pb::StartContinuousSearch(*this, true); });
    connect(controlAs<QPushButton>(2014), &QPushButton::clicked, this,
            [this] { pb::ReadNotepad(*this); });
    connect(controlAs<QPushButton>(2015), &QPushButton::clicked, this,
            [this] { pb::WriteNotepad(*this); });
    connect(controlAs<QPushButton>(2016), &QPushButton::clicked, this,
            [this] { pb::ShowRandomNumber(*this); });
    connect(controlAs<QPushButton>(2018), &QPushButton::clicked, this,
            [this] { pb::ShowTemplateCount(*this); });
    connect(controlAs<QPushButton>(2024), &QPushButton::clicked, this,
            [this] { pb::StartDownFingerDB(*this); });
    connect(controlAs<QPushButton>(2025), &QPushButton::clicked, this,
            [this] { pb::StartUpFingerDB(*this); });
    connect(controlAs<QPushButton>(2026), &QPushButton::clicked, this,
            [this] { pb::UpOneFinger(*this); });
    connect(controlAs<QPushButton>(2012), &QPushButton::clicked, this,
            [this] { pb::DeleteOneTemplate(*this); });
    connect(controlAs<QPushButton>(2013), &QPushButton::clicked, this,
            [this] { pb::EmptyTemplateLibrary(*this); });
    auto *list = controlAs<QAbstractItemView>(1038);
    // An item view receives its mouse events on the viewport, so a filter on the list itself would
    // miss the clicks.
    list->viewport()->installEventFilter(
        new ClickWatcher(list, [this] { pb::TemplateListClicked(*this); }));
    connect(controlAs<QPushButton>(2017), &QPushButton::clicked, this,
            [this] { pb::OpenSampleCapture(*this); });
    connect(controlAs<QPushButton>(2027), &QPushButton::clicked, this,
            [this] { pb::DownloadImageTemplate(*this); });
    connect(controlAs<QPushButton>(2028), &QPushButton::clicked, this,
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
