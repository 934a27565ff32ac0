// The main dialog, the view of the bench: every control of the control map, the data exchange,
// the display operations, captions and colours. The modules are the session's; which operation a
// control runs is the controller's.
#pragma once

#include "../session/bench_display.h"
#include "device_entry.h"
#include "questions.h"

#include <QDialog>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace pb {
namespace console {
class CommandConsoleWindow;
}
class BenchController;
class BenchSession;
class FrameMonitorWindow;
class ImageWindow;
class ToolWindows;
class TooltipWindow;
} // namespace pb

class CPrintBenchDlg : public QDialog, public pb::BenchDisplay {
    Q_OBJECT
  public:
    // questions: where modal questions go; null = real message boxes and dialogs.
    explicit CPrintBenchDlg(std::unique_ptr<pb::Questions> questions = nullptr,
                            QWidget *parent = nullptr);
    ~CPrintBenchDlg() override;

    // The members bound to the boxes. Indices of -1 mean "nothing selected".
    struct Members {
        QString addressText = "FFFFFFFF";
        QString passwordText;
        int deviceTypeIndex = 0;
        int comIndex = 0;
        int baudIndex = -1;
        int openedDeviceIndex = -1;
        int languageIndex = 1;
        bool showImage = false;
        bool replaceTemplate = false;
        int baudSettingIndex = -1;
        int packetSizeIndex = -1;
        int securityLevelIndex = -1;
        int deviceIdIndex = 0;
        int sensorTypeIndex = 0;
    };

    // ---- controls and data exchange ----
    QWidget *control(int id) const { return controls_.value(id, nullptr); }
    template <typename T> T *controlAs(int id) const { return qobject_cast<T *>(control(id)); }
    QComboBox *box(int id) const;
    // Copies every box into its member.
    void ReadBoxes();
    // Copies every member into its box.
    void ShowMembers();
    // Sets a static text; CR LF line ends show as line breaks.
    void SetControlText(int id, const QString &text);
    QString ControlText(int id) const;

    // ---- display operations (BenchDisplay states their thread rule) ----
    void EnableControls(bool operations, bool cancel, bool configuration) override;
    void ShowInfo(const QString &text, bool success) override;
    void ShowMessage(const QString &chinese, const QString &english, bool success) override;
    void ShowLogo() override;
    void ShowImageFile(const QString &path = {}) override;
    void ShowProgress(const QString &chinese, const QString &english) override;
    void EnableSaveImage() override;
    void RunOnDisplayThread(const std::function<void()> &work) override;
    QTableWidget &templateList() override;
    QWidget *toolParent() override { return this; }
    int SelectedPageId() const override { return selectedPageId_; }
    void SetSelectedPageId(int pageId) override { selectedPageId_ = pageId; }
    int SelectedRowIndex() const override { return selectedRowIndex_; }
    void SetSelectedRowIndex(int row) override { selectedRowIndex_ = row; }

    // ---- settings and language ----
    void LoadSettings(DeviceEntry *selected, int reset);
    void SaveSettings();
    void ApplyLanguage(int languageId);
    void OnLanguageChanged();

    // ---- tool windows ----
    // The context menu's entries beside About (Connect, the image window, the frame monitor).
    void AddToolEntries(QMenu &menu);
    // The whole tool menu (the context menu and the Tools button): the entries above, the
    // evaluation and About.
    void FillToolMenu(QMenu &menu);
    // The last image whole in its own window (double-click on the image box), which follows
    // every new image; the frame monitor (Ctrl+M). Each is made once and shown again.
    pb::ImageWindow *ShowImageWindow();
    pb::FrameMonitorWindow *ShowFrameMonitor();
    // The command console (Ctrl+K).
    pb::console::CommandConsoleWindow *ShowCommandConsole();

    // ---- the session and the controller behind the view ----
    pb::BenchSession &session() { return *session_; }
    pb::BenchController &controller() { return *controller_; }

    pb::Questions &questions() { return *questions_; }
    pb::TooltipWindow &tooltips() { return *tooltips_; }
    const QFont &infoFont() const { return infoFont_; }
    // The image box's picture at the moment (empty when it shows nothing).
    QImage shownImage() const;

    Members m;
    // Ctrl+6: the special buttons shown; Ctrl+1: the operation buttons shown as if a device were
    // open; Ctrl+2: tooltips on.
    bool SpecialFunctionsShown = false;
    bool DeviceOpenState = false;
    bool TooltipsEnabled = false;
    // Ctrl+R: ShowInfo appends every text it shows to the operation log.
    bool LogEnabled = false;
    // The info area shows a success (blue) or a failure (red) text.
    bool InfoSuccess = true;
    // The image box shows an image (the temporary image file), not the logo.
    bool ImageShown = false;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

  private:
    void CreateControls();
    void FillItemLists();
    void ConfigureTemplateList();
    void RegisterTooltips();
    void AddAboutEntry();
    void InitDialog();
    void ApplyControlColours();
    void ColourInfoArea();
    void ShowAboutBox();

    QHash<int, QWidget *> controls_;
    std::unique_ptr<pb::Questions> questions_;
    pb::TooltipWindow *tooltips_ = nullptr;
    std::unique_ptr<pb::BenchSession> session_;
    std::unique_ptr<pb::BenchController> controller_;
    QFont infoFont_;
    QImage imageInBox_;
    int selectedPageId_ = -1;
    int selectedRowIndex_ = -1;
    pb::ToolWindows *toolWindows_ = nullptr;
    QPushButton *toolMenuButton_ = nullptr;
    // The window title when the settings give none, in the language shown.
    static QString BuiltInTitle();
    // The captions and boxes whose texts must show whole (FitCaptions).
    QList<QWidget *> CaptionedControls() const;
    bool SetImageBox(const QImage &image);
};
