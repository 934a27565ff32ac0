#include "print_bench_dlg.h"

#include "control_ids.h"

#include "../controls/drag_anywhere.h"
#include "../controls/hex_edit.h"
#include "../controls/tooltip_window.h"
#include "../resources/control_map.h"
#include "../resources/texts.h"
#include "../session/bench_session.h"
#include "../tools/evaluation_window.h"
#include "about_box.h"
#include "bench_controller.h"
#include "bench_settings.h"
#include "caption_fit.h"
#include "dialog_questions.h"
#include "dialog_thread.h"
#include "dialog_units.h"
#include "image_window.h"
#include "module_password.h"
#include "operation_frame.h"
#include "operation_log.h"
#include "password_keeper.h"
#include "program_paths.h"
#include "program_state.h"
#include "qt_translation.h"
#include "tool_menu_button.h"
#include "tool_windows.h"
#include "user_file_places.h"
#include "user_files.h"
#include "write_failure.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
namespace ctl = pb::ctl;

using pb::ControlKind;

namespace {

// Sets the id that tests and handlers find a control by.
void Tag(QWidget *widget, int id) {
    widget->setProperty("controlId", id);
    widget->setObjectName(QString("ctl%1").arg(id));
}

} // namespace

CPrintBenchDlg::CPrintBenchDlg(std::unique_ptr<pb::Questions> questions, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      questions_(std::move(questions)) {
    new pb::DragAnywhere(this);
    if (!questions_)
        questions_ = std::make_unique<pb::DialogQuestions>(this);
    m.passwordText = pb::ConfiguredModulePassword();
    // The remembered passwords load on a worker once the event loop runs: never before the
    // first window, and never on the dialog's thread.
    QTimer::singleShot(0, &pb::PasswordKeeper::Of(*this), &pb::PasswordKeeper::load);
    session_ = std::make_unique<pb::BenchSession>(*this);
    controller_ = std::make_unique<pb::BenchController>(*this, *session_, *questions_);
    toolWindows_ = new pb::ToolWindows(*this, *questions_, *session_);
    setFont(pb::DialogFont());
    const pb::DialogUnits du(font());
    setFixedSize(du.x(pb::kDialogWidthDlu), du.y(pb::kDialogHeightDlu));
    CreateControls();
    InitDialog();
}

CPrintBenchDlg::~CPrintBenchDlg() {
    // A console run ends first: it works on the session's modules.
    toolWindows_->EndConsole();
    // Workers stop and end, and every module is closed, while the view still stands.
    session_.reset();
}

void CPrintBenchDlg::CreateControls() {
    const pb::DialogUnits du(font());
    for (const pb::ControlPlace &place : pb::MainDialogControls()) {
        const QRect rect = du.rect(place.x, place.y, place.w, place.h);
        const QString caption = QString::fromUtf8(place.caption);
        QWidget *widget = nullptr;
        switch (place.kind) {
        case ControlKind::GroupBox: widget = new QGroupBox(caption, this); break;
        case ControlKind::Picture: {
            auto *picture = new QLabel(this);
            picture->setAlignment(Qt::AlignCenter);
            widget = picture;
            break;
        }
        case ControlKind::StaticText: {
            auto *label = new QLabel(caption, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Only texts taller than 10 dialog units wrap: a height of 10 stays on one line, while
            // 11 or more may break.
            label->setWordWrap(place.h > 10);
            widget = label;
            break;
        }
        case ControlKind::EtchedLine: {
            auto *line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            widget = line;
            break;
        }
        case ControlKind::ComboBox: {
            auto *combo = new QComboBox(this);
            // The template height includes the drop-down list; the closed box is one line high.
            widget = combo;
            break;
        }
        case ControlKind::DefaultButton:
        case ControlKind::PushButton: {
            auto *button = new QPushButton(caption, this);
            // In a QDialog an auto-default button becomes the default when it gets the focus.
            // Turning that off leaves the role with the button the table marks as DefaultButton.
            button->setAutoDefault(false);
            button->setDefault(place.kind == ControlKind::DefaultButton);
            widget = button;
            break;
        }
        case ControlKind::HexEdit: widget = new pb::HexEdit(this, 8); break;
        case ControlKind::CheckBox: widget = new QCheckBox(caption, this); break;
        case ControlKind::ListView: widget = new QTableWidget(this); break;
        }
        if (place.kind == ControlKind::ComboBox) {
            const int height = std::min(rect.height(), widget->sizeHint().height());
            widget->setGeometry(rect.x(), rect.y(), rect.width(), height);
        } else if (place.kind == ControlKind::EtchedLine) {
            widget->setGeometry(rect.x(), rect.y(), rect.width(), 2);
        } else {
            widget->setGeometry(rect);
        }
        // The controls are siblings under the dialog, so a group box is sent to the back;
        // otherwise it could lie over the controls inside its frame and take their clicks.
        if (place.kind == ControlKind::GroupBox)
            widget->lower();
        widget->setVisible(place.visible);
        widget->setEnabled(place.enabled);
        // A control without an id gets no entry in controls_, so control() cannot find it; a
        // static text of that sort is reachable only by its object name.
        if (place.id != pb::kNoId) {
            Tag(widget, place.id);
            controls_.insert(place.id, widget);
        } else if (place.kind == ControlKind::StaticText) {
            widget->setObjectName("languageLabel");
        }
    }
    // These steps look controls up by id, so they can run only after the loop has filled
    // controls_.
    FillItemLists();
    ConfigureTemplateList();
    ApplyControlColours();
}

void CPrintBenchDlg::FillItemLists() {
    for (const pb::ItemList &list : pb::ItemLists()) {
        QComboBox *combo = box(list.id);
        combo->addItems(list.items);
        // Qt selects the first item when an empty box is filled; -1 takes that back until
        // ShowMembers sets the real index.
        combo->setCurrentIndex(-1);
    }
}

void CPrintBenchDlg::ConfigureTemplateList() {
    auto *list = controlAs<QTableWidget>(ctl::kTemplateList);
    list->setColumnCount(1);
    list->setHorizontalHeaderLabels({"FingerID"});
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    list->setColumnWidth(0, 130);
    list->verticalHeader()->hide();
    list->setShowGrid(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette colours = list->palette();
    colours.setColor(QPalette::Text, QColor(50, 50, 50));
    // The selection stays visible when the list loses the focus.
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Active, QPalette::HighlightedText));
    list->setPalette(colours);
}

void CPrintBenchDlg::RegisterTooltips() {
    tooltips_ = new pb::TooltipWindow(this, 500);
    // A tooltip whose id has no control is skipped, so the two tables need not match.
    for (const pb::Tooltip &tip : pb::TooltipTable())
        if (QWidget *widget = control(tip.id))
            tooltips_->addTool(widget, QString::fromUtf8(tip.text));
}

QComboBox *CPrintBenchDlg::box(int id) const {
    return controlAs<QComboBox>(id);
}

void CPrintBenchDlg::SetControlText(int id, const QString &text) {
    QWidget *widget = control(id);
    if (widget == nullptr)
        return;
    // The text is kept unchanged beside the shown one, so ControlText returns it with its CR LF
    // line ends although the label holds plain line feeds. A widget of another kind, such as a
    // combo box, only stores the text and looks the same as before.
    widget->setProperty("rawText", text);
    const QString shown = QString(text).replace("\r\n", "\n");
    if (auto *label = qobject_cast<QLabel *>(widget))
        label->setText(shown);
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        button->setText(shown);
    else if (auto *group = qobject_cast<QGroupBox *>(widget))
        group->setTitle(shown);
}

QString CPrintBenchDlg::ControlText(int id) const {
    QWidget *widget = control(id);
    if (widget == nullptr)
        return {};
    const QVariant raw = widget->property("rawText");
    // A text set through SetControlText wins over what the widget holds; without one, the widget's
    // own caption is read. A caption changed directly on the widget afterwards would therefore not
    // be returned.
    if (raw.isValid())
        return raw.toString();
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    if (auto *group = qobject_cast<QGroupBox *>(widget))
        return group->title();
    return {};
}

void CPrintBenchDlg::ReadBoxes() {
    m.addressText = controlAs<QLineEdit>(ctl::kAddress)->text();
    m.passwordText = controlAs<QLineEdit>(ctl::kPassword)->text();
    m.deviceTypeIndex = box(ctl::kDeviceType)->currentIndex();
    m.comIndex = box(ctl::kComPort)->currentIndex();
    m.baudIndex = box(ctl::kBaud)->currentIndex();
    m.openedDeviceIndex = box(ctl::kOpenedDevices)->currentIndex();
    m.languageIndex = box(ctl::kLanguage)->currentIndex();
    m.showImage = controlAs<QCheckBox>(ctl::kShowImage)->isChecked();
    m.replaceTemplate = controlAs<QCheckBox>(ctl::kReplaceTemplate)->isChecked();
    m.baudSettingIndex = box(ctl::kBaudSetting)->currentIndex();
    m.packetSizeIndex = box(ctl::kPacketSize)->currentIndex();
    m.securityLevelIndex = box(ctl::kSecurityLevel)->currentIndex();
    m.deviceIdIndex = box(ctl::kDeviceId)->currentIndex();
    m.sensorTypeIndex = box(ctl::kSensorType)->currentIndex();
}

void CPrintBenchDlg::ShowMembers() {
    // An index outside a box's items shows as no selection.
    auto show = [this](int id, int index) {
        QComboBox *combo = box(id);
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    };
    controlAs<QLineEdit>(ctl::kAddress)->setText(m.addressText);
    controlAs<QLineEdit>(ctl::kPassword)->setText(m.passwordText);
    show(ctl::kDeviceType, m.deviceTypeIndex);
    show(ctl::kComPort, m.comIndex);
    show(ctl::kBaud, m.baudIndex);
    show(ctl::kOpenedDevices, m.openedDeviceIndex);
    show(ctl::kLanguage, m.languageIndex);
    controlAs<QCheckBox>(ctl::kShowImage)->setChecked(m.showImage);
    controlAs<QCheckBox>(ctl::kReplaceTemplate)->setChecked(m.replaceTemplate);
    show(ctl::kBaudSetting, m.baudSettingIndex);
    show(ctl::kPacketSize, m.packetSizeIndex);
    show(ctl::kSecurityLevel, m.securityLevelIndex);
    show(ctl::kDeviceId, m.deviceIdIndex);
    show(ctl::kSensorType, m.sensorTypeIndex);
}

void CPrintBenchDlg::InitDialog() {
    // The controls exist and their item lists are filled (CreateControls); here the About
    // entry and the icons.
    AddAboutEntry();
    setWindowIcon(QIcon(":/printbench.png"));
    // Program-wide state.
    DeviceOpenState = false;
    TooltipsEnabled = false;
    SpecialFunctionsShown = false;
    session_->SetStopFlag(true);
    ImageShown = false;
    session_->SetNextPageId(0);
    session_->SetEnrollOverwrite(false);
    SetSelectedPageId(-1);
    SetSelectedRowIndex(-1);
    session_->SetUseHighSpeedSearch(false);
    TempPathMode = 1;
    // The hexadecimal edits and the template list are configured in CreateControls; here the
    // tooltips, the keys and the handlers.
    RegisterTooltips();
    controller_->InstallKeys();
    controller_->ConnectHandlers();
    toolWindows_->OpenOnDoubleClick(control(ctl::kImageBox), [this] { ShowImageWindow(); });
    // No module is open yet: the operations and Cancel start disabled, the settings enabled.
    EnableControls(0, 0, 1);
    // The language of the system, shown in the language box.
    LanguageId = pb::SystemLanguageId();
    m.languageIndex = IsChinese() ? 0 : 1;
    ShowMembers();
    // The saved settings, the logo, the texts of the language and the temporary image path.
    LoadSettings(nullptr, 0);
    ShowLogo();
    ApplyLanguage(LanguageId);
    UpdateTempImagePath(TempPathMode);
    // The info area in the success colour with its own font.
    InfoSuccess = true;
    infoFont_ = QFont("Times New Roman");
    infoFont_.setStyleHint(QFont::Serif, QFont::PreferQuality);
    infoFont_.setBold(true);
    // A font height of 20 is the height of a whole line (cell height), as the dialog's layout
    // expects; the em size of whichever serif font stands in is chosen to give that line height.
    for (int em = 20; em > 8; --em) {
        infoFont_.setPixelSize(em);
        if (QFontMetrics(infoFont_).height() <= 20)
            break;
    }
    control(ctl::kInfo)->setFont(infoFont_);
    ColourInfoArea();
    // The selected sensor type takes effect (and is saved).
    controller_->OnSensorTypeChanged();
}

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

void CPrintBenchDlg::EnableControls(bool operations, bool cancel, bool configuration) {
    pb::RunOnThreadOf(this, [&] {
        for (int id : ctl::kOperationButtons)
            if (QWidget *widget = control(id))
                widget->setEnabled(operations);
        for (int id : kOperationIds)
            control(id)->setEnabled(operations);
        control(ctl::kCancel)->setEnabled(cancel);
        for (int id : kConfigurationIds)
            control(id)->setEnabled(configuration);
        if (operations) {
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

void CPrintBenchDlg::ShowInfo(const QString &text, bool success) {
    pb::RunOnThreadOf(this, [&] {
        InfoSuccess = success;
        SetControlText(ctl::kInfo, text);
        ColourInfoArea();
        if (LogEnabled)
            AppendLog(QString::fromUtf8(pb::LogLine(text)));
    });
}

void CPrintBenchDlg::ShowMessage(const QString &chinese, const QString &english, bool success) {
    ShowInfo(IsChinese() ? chinese : english, success);
}

void CPrintBenchDlg::ShowProgress(const QString &chinese, const QString &english) {
    pb::RunOnThreadOf(this, [&] {
        InfoSuccess = true;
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
        ImageShown = false;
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
        if (SetImageBox(image))
            toolWindows_->FollowImage(image);
        ImageShown = true;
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

void CPrintBenchDlg::EnableSaveImage() {
    RunOnDisplayThread([this] { control(ctl::kSaveImage)->setEnabled(true); });
}

void CPrintBenchDlg::RunOnDisplayThread(const std::function<void()> &work) {
    pb::RunOnThreadOf(this, work);
}

QTableWidget &CPrintBenchDlg::templateList() {
    return *controlAs<QTableWidget>(ctl::kTemplateList);
}

QImage CPrintBenchDlg::shownImage() const {
    return imageInBox_;
}

namespace {

constexpr int kGroupBoxIds[] = {
    ctl::kHardwareGroup, ctl::kOpenDeviceGroup, ctl::kInformationGroup, ctl::kImageGroup,
    ctl::kFingerGroup,   ctl::kAssistantGroup,  ctl::kDeviceManageGroup};

void SetTextColour(QWidget *widget, const QColor &colour) {
    QPalette colours = widget->palette();
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

} // namespace

void CPrintBenchDlg::ApplyControlColours() {
    SetTextColour(control(ctl::kHardwareInfo), QColor(100, 120, 100));
    SetTextColour(control(ctl::kConnection), QColor(207, 138, 6));
    for (int id : kGroupBoxIds)
        SetTextColour(control(id), QColor(50, 20, 50));
    // Group boxes as dialog templates draw them: the caption sits on the top line of the frame.
    for (QGroupBox *group : findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly))
        group->setStyleSheet(
            QString("QGroupBox { border: 1px solid rgb(170, 170, 160); border-radius: 2px;"
                    " margin-top: %1px; }"
                    "QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px;"
                    " color: %2; }")
                .arg(fontMetrics().height() / 2)
                .arg(group->palette().color(QPalette::WindowText).name()));
}

void CPrintBenchDlg::ColourInfoArea() {
    SetTextColour(control(ctl::kInfo), InfoSuccess ? QColor(10, 36, 221) : QColor(221, 36, 10));
}

void CPrintBenchDlg::paintEvent(QPaintEvent *event) {
    // The image box is reloaded from disk at every repaint.
    if (ImageShown)
        ShowImageFile();
    else
        ShowLogo();
    QDialog::paintEvent(event);
}

void CPrintBenchDlg::AddAboutEntry() {
    // The window system owns the title bar menu here; the About entry lives in the dialog's
    // own context menu, after a separator. The same menu opens from the Tools button, so that
    // it is reachable from the keyboard and by assistive technology too; its entries are made
    // afresh in the current language.
    setContextMenuPolicy(Qt::CustomContextMenu);
    auto *menu = new QMenu(this);
    menu->setObjectName("toolMenu");
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { FillToolMenu(*menu); });
    connect(this, &QWidget::customContextMenuRequested, this,
            [menu, this](const QPoint &at) { menu->exec(mapToGlobal(at)); });
    toolMenuButton_ = pb::AddToolMenuButton(*this, *menu);
}

void CPrintBenchDlg::FillToolMenu(QMenu &menu) {
    menu.clear();
    // Entries of the operator's own tools come first.
    AddToolEntries(menu);
    QAction *evaluate = menu.addAction(pb::EvaluationMenuText());
    evaluate->setObjectName("evaluateEntry");
    evaluate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(evaluate, &QAction::triggered, this, [this] {
        pb::OperationContext context = controller_->Context();
        pb::OpenEvaluationWindow(context);
    });
    menu.addSeparator();
    QAction *about = menu.addAction(QString::fromUtf8("关于 PrintBench(&A)..."));
    about->setObjectName("aboutEntry");
    connect(about, &QAction::triggered, this, [this] { ShowAboutBox(); });
}

void CPrintBenchDlg::ShowAboutBox() {
    pb::AboutBox about(this);
    about.exec();
}

void CPrintBenchDlg::closeEvent(QCloseEvent *event) {
    // Workers still running are stopped and waited for before the dialog goes.
    session_->Operations().RequestStop();
    session_->Operations().WaitForWorkers();
    QDialog::closeEvent(event);
}

QString CPrintBenchDlg::BuiltInTitle() {
    return QString::fromUtf8(IsChinese() ? pb::kTitleChinese : pb::kTitleEnglish);
}

void CPrintBenchDlg::LoadSettings(DeviceEntry *selected, int reset) {
    LogoPath.set(pb::UserFileToRead(pb::UserFile::Logo));
    QString error;
    if (reset != 0 && !pb::BenchSettings::Reset(BuiltInTitle(), &error))
        pb::ReportWriteFailure(*this, error);
    const std::optional<pb::BenchSettings::Values> settings =
        pb::BenchSettings::Load(BuiltInTitle());
    if (!settings)
        return;
    setWindowTitle(settings->title);
    if (selected == nullptr) {
        if (IsChinese())
            SetControlText(ctl::kHardwareInfo,
                           QString::fromUtf8("欢迎使用奥凡电子测试程序。\r\n请先打开设备..."));
        else
            SetControlText(ctl::kHardwareInfo,
                           QString("Welcome to use %1 demo.\r\nPlease open device first...")
                               .arg(settings->product));
    }
    m.sensorTypeIndex = settings->sensorType;
    TempPathMode = settings->tempPathMode;
    ShowMembers();
}

void CPrintBenchDlg::SaveSettings() {
    if (!pb::BenchSettings::Present())
        return;
    ReadBoxes();
    QString error;
    if (!pb::BenchSettings::Save(m.sensorTypeIndex, TempPathMode.load(), &error))
        pb::ReportWriteFailure(*this, error);
}

void CPrintBenchDlg::ApplyLanguage(int languageId) {
    pb::ApplyQtTranslation(languageId);
    DeviceEntry *selected = session_->currentDevice();
    const bool chinese = languageId == pb::kChineseLanguageId;
    for (const pb::Caption &caption : pb::CaptionTable()) {
        const QString text = QString::fromUtf8(chinese ? caption.chinese : caption.english);
        if (caption.id == 0)
            setWindowTitle(text);
        else
            SetControlText(caption.id, text);
    }
    // Every caption shows whole in the language just written.
    pb::FitCaptions(CaptionedControls());
    toolWindows_->Renew();
    if (toolMenuButton_ != nullptr)
        pb::UpdateToolMenuButton(*toolMenuButton_);
    if (auto *evaluation = findChild<pb::EvaluationWindow *>("EvaluationWindow"))
        evaluation->Retranslate();
    if (selected != nullptr) {
        SetControlText(ctl::kHardwareInfo, chinese ? selected->infoChinese : selected->infoEnglish);
        SetControlText(ctl::kConnection,
                       chinese ? QString::fromUtf8(">正在与 %1 通讯").arg(selected->name)
                               : QString(">Connectint to %1").arg(selected->name));
    } else {
        SetControlText(ctl::kHardwareInfo,
                       chinese ? QString::fromUtf8("欢迎使用奥凡电子指纹模块测试程序。\r\n"
                                                   "请先打开设备...")
                               : QString("Welcome to use Orvane Electronics Fingerprint "
                                         "Modules demo.\r\nPlease open device first..."));
        SetControlText(ctl::kConnection, chinese ? QString::fromUtf8(">正在与 ? 通讯...")
                                                 : QString(">Connecting to ?..."));
    }
    LoadSettings(selected, 0);
}

void CPrintBenchDlg::OnLanguageChanged() {
    ReadBoxes();
    LanguageId = m.languageIndex == 0 ? pb::kChineseLanguageId : 0;
    ApplyLanguage(LanguageId);
    ShowLogo();
}

QList<QWidget *> CPrintBenchDlg::CaptionedControls() const {
    QList<QWidget *> controls;
    for (const pb::Caption &caption : pb::CaptionTable())
        if (caption.id != 0 && caption.id != ctl::kInfo)
            if (QWidget *widget = control(caption.id))
                controls << widget;
    if (auto *label = findChild<QWidget *>("languageLabel"))
        controls << label;
    // The boxes an operator sees; each of their items has to fit as well.
    for (int id : {ctl::kLanguage, ctl::kBaudSetting, ctl::kPacketSize, ctl::kSecurityLevel,
                   ctl::kSensorType})
        controls << control(id);
    return controls;
}

void CPrintBenchDlg::AddToolEntries(QMenu &menu) {
    toolWindows_->AddEntries(
        menu, [this] { controller_->OnConnect(); }, [this] { ShowImageWindow(); });
}

pb::ImageWindow *CPrintBenchDlg::ShowImageWindow() {
    return toolWindows_->ShowImageWindow(ImageShown ? imageInBox_ : QImage());
}

pb::console::CommandConsoleWindow *CPrintBenchDlg::ShowCommandConsole() {
    return toolWindows_->ShowCommandConsole();
}

pb::FrameMonitorWindow *CPrintBenchDlg::ShowFrameMonitor() {
    return toolWindows_->ShowFrameMonitor();
}
