#include "command_console_window.h"

#include "../controls/histogram_view.h"
#include "../controls/tool_window_access.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "console_frames.h"
#include "console_instructions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pb::console {

namespace {

constexpr int kDefaultTimeoutMs = 2000;
constexpr int kLongestTimeoutMs = 600000;
constexpr int kMostRepeats = 1000000;
constexpr int kLongestIntervalMs = 3600000;
constexpr int kHighestCode = 255;
constexpr int kHistogramBins = 20;
constexpr int kLogLines = 1000;
constexpr int kInstructionTab = 0;
constexpr int kRawTab = 1;
constexpr int kFiguresRefreshMs = 200;

QString Hex2(int value) {
    return QString("%1").arg(value, 2, 16, QChar('0')).toUpper();
}

} // namespace

QString CommandConsoleWindow::Text(const char *chinese, const char *english) const {
    return QString::fromUtf8(IsChinese() ? chinese : english);
}

CommandConsoleWindow::CommandConsoleWindow(ConsoleModule &module, Questions &questions,
                                           std::function<QString(int)> codeText, QWidget *parent)
    : QWidget(parent, Qt::Window), module_(module), questions_(questions),
      codeText_(std::move(codeText)), runner_(module) {
    setObjectName("commandConsole");
    MarkAsToolWindow(this);
    setWindowTitle(Text("命令控制台", "Command console"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto *layout = new QVBoxLayout(this);

    moduleText_ = new QLabel(this);
    moduleText_->setObjectName("consoleModule");
    layout->addWidget(moduleText_);

    mode_ = new QTabWidget(this);
    mode_->setObjectName("consoleMode");
    auto *typed = new QWidget(mode_);
    auto *typedLayout = new QVBoxLayout(typed);
    instruction_ = new QComboBox(typed);
    instruction_->setObjectName("consoleInstruction");
    for (const Instruction &i : Instructions())
        instruction_->addItem(i.code == kOtherCode
                                  ? Text("其他指令（十六进制）", "Other instruction (hex)")
                                  : QString("%1  %2").arg(Hex2(i.code), QString(i.name)));
    instruction_->setAccessibleName(Text("指令", "Instruction"));
    typedLayout->addWidget(instruction_);
    parameterForm_ = new QFormLayout;
    typedLayout->addLayout(parameterForm_);
    preview_ = new QLabel(typed);
    preview_->setObjectName("consoleFrame");
    preview_->setFont(fixed);
    preview_->setWordWrap(true);
    preview_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    typedLayout->addWidget(preview_);
    typedLayout->addStretch();
    mode_->addTab(typed, Text("指令", "Instruction"));

    auto *raw = new QWidget(mode_);
    auto *rawLayout = new QVBoxLayout(raw);
    rawFrame_ = new QLineEdit(raw);
    rawFrame_->setObjectName("consoleRawFrame");
    rawFrame_->setFont(fixed);
    rawFrame_->setPlaceholderText("EF 01 FF FF FF FF 01 00 03 1D 00 21");
    rawFrame_->setAccessibleName(Text("原始帧（十六进制）", "Raw frame (hex)"));
    rawLayout->addWidget(rawFrame_);
    auto *fillIn = new QPushButton(Text("填入长度和校验和", "Fill in length and checksum"), raw);
    fillIn->setObjectName("consoleFillIn");
    rawLayout->addWidget(fillIn, 0, Qt::AlignLeft);
    rawState_ = new QLabel(raw);
    rawState_->setObjectName("consoleRawState");
    rawLayout->addWidget(rawState_);
    rawLayout->addStretch();
    mode_->addTab(raw, Text("原始帧", "Raw frame"));
    layout->addWidget(mode_);

    auto *options = new QFormLayout;
    auto spin = [this](const char *name, int low, int high, int value, const QString &suffix) {
        auto *box = new QSpinBox(this);
        box->setObjectName(name);
        box->setRange(low, high);
        box->setValue(value);
        box->setSuffix(suffix);
        return box;
    };
    timeLimit_ = spin("consoleTimeLimit", 1, kLongestTimeoutMs, kDefaultTimeoutMs, " ms");
    repeat_ = spin("consoleRepeat", 1, kMostRepeats, 1, {});
    interval_ = spin("consoleInterval", 0, kLongestIntervalMs, 0, " ms");
    passCode_ = spin("consolePassCode", 0, kHighestCode, 0, {});
    options->addRow(Text("应答时限", "Time limit"), timeLimit_);
    options->addRow(Text("重复次数", "Repeat"), repeat_);
    options->addRow(Text("间隔", "Interval"), interval_);
    options->addRow(Text("通过的确认码", "Passing code"), passCode_);
    layout->addLayout(options);

    auto *buttons = new QHBoxLayout;
    send_ = new QPushButton(Text("发送", "Send"), this);
    send_->setObjectName("consoleSend");
    send_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
    stop_ = new QPushButton(Text("停止", "Stop"), this);
    stop_->setObjectName("consoleStop");
    stop_->setShortcut(QKeySequence(Qt::Key_Escape));
    buttons->addWidget(send_);
    buttons->addWidget(stop_);
    buttons->addStretch();
    layout->addLayout(buttons);

    counters_ = new QLabel(this);
    counters_->setObjectName("consoleCounters");
    roundTrips_ = new QLabel(this);
    roundTrips_->setObjectName("consoleRoundTrips");
    histogram_ = new HistogramView(this);
    histogram_->setObjectName("consoleHistogram");
    histogram_->setScale(" ms", 1);
    histogram_->setAccessibleName(Text("往返时间分布", "Round-trip histogram"));
    layout->addWidget(counters_);
    layout->addWidget(roundTrips_);
    layout->addWidget(histogram_);

    log_ = new QPlainTextEdit(this);
    log_->setObjectName("consoleLog");
    log_->setReadOnly(true);
    log_->setFont(fixed);
    log_->setMaximumBlockCount(kLogLines);
    log_->setAccessibleName(Text("应答", "Answers"));
    layout->addWidget(log_, 1);
    status_ = new QLabel(this);
    status_->setObjectName("consoleStatus");
    status_->setWordWrap(true);
    layout->addWidget(status_);

    figuresTimer_ = new QTimer(this);
    figuresTimer_->setSingleShot(true);
    figuresTimer_->setInterval(kFiguresRefreshMs);
    connect(figuresTimer_, &QTimer::timeout, this, [this] { ShowFigures(); });
    connect(instruction_, &QComboBox::currentIndexChanged, this, [this] { ShowParameters(); });
    connect(rawFrame_, &QLineEdit::textChanged, this, [this] { UpdateRawState(); });
    connect(fillIn, &QPushButton::clicked, this, [this] { FillInRawFrame(); });
    connect(send_, &QPushButton::clicked, this, [this] { send(); });
    connect(stop_, &QPushButton::clicked, this, [this] { stop(); });
    connect(&runner_, &ConsoleRunner::answered, this,
            [this](const ConsoleAnswer &answer) { OnAnswer(answer); });
    connect(&runner_, &ConsoleRunner::finished, this, [this](RunEnd end) { OnFinished(end); });

    instruction_->setCurrentIndex(
        static_cast<int>(std::find_if(Instructions().begin(), Instructions().end(),
                                      [](const Instruction &i) { return i.code == 0x1D; }) -
                         Instructions().begin()));
    ShowParameters();
    UpdateRawState();
    ShowFigures();
    SetRunning(false);
    resize(sizeHint().width() + 80, sizeHint().height());
}

CommandConsoleWindow::~CommandConsoleWindow() = default;

const Instruction &CommandConsoleWindow::CurrentInstruction() const {
    const int index = std::max(0, instruction_->currentIndex());
    return Instructions()[static_cast<size_t>(index)];
}

void CommandConsoleWindow::ShowParameters() {
    while (parameterForm_->rowCount() > 0)
        parameterForm_->removeRow(0);
    parameters_.clear();
    const bool chinese = IsChinese();
    int n = 0;
    for (const Parameter &p : CurrentInstruction().parameters) {
        auto *edit = new QLineEdit(QString::fromUtf8(p.initial), this);
        edit->setObjectName(QString("consoleParameter%1").arg(n++));
        const QString label = QString::fromUtf8(chinese ? p.chinese : p.english);
        edit->setAccessibleName(label);
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdatePreview(); });
        parameterForm_->addRow(label, edit);
        parameters_.push_back(edit);
    }
    UpdatePreview();
}

QByteArray CommandConsoleWindow::previewFrame() const {
    const Instruction &instruction = CurrentInstruction();
    std::vector<QString> values;
    for (QLineEdit *edit : parameters_)
        values.push_back(edit->text());
    QString error;
    const auto bytes = ParameterBytes(instruction, values, IsChinese(), &error);
    if (!bytes)
        return {};
    QString name;
    unsigned int address = 0xFFFFFFFF;
    module_.Selected(&name, &address);
    if (instruction.code == kOtherCode)
        return bytes->isEmpty() ? QByteArray()
                                : CommandFrame(address, quint8(bytes->at(0)), bytes->mid(1));
    return CommandFrame(address, instruction.code, *bytes);
}

void CommandConsoleWindow::UpdatePreview() {
    QString name;
    unsigned int address = 0;
    moduleText_->setText(module_.Selected(&name, &address)
                             ? Text("模块：", "Module: ") + name
                             : Text("未选择模块", "No module selected"));
    std::vector<QString> values;
    for (QLineEdit *edit : parameters_)
        values.push_back(edit->text());
    QString error;
    if (!ParameterBytes(CurrentInstruction(), values, IsChinese(), &error)) {
        preview_->setText(error);
        return;
    }
    preview_->setText(Text("帧：", "Frame: ") + HexText(previewFrame()));
}

void CommandConsoleWindow::UpdateRawState() {
    const auto bytes = HexBytes(rawFrame_->text());
    if (!bytes || bytes->isEmpty())
        rawState_->setText(Text("请输入十六进制字节", "Type the frame as hex bytes"));
    else if (FrameIsWhole(*bytes))
        rawState_->setText(Text("长度和校验和正确", "Length and checksum are right"));
    else
        rawState_->setText(Text("长度或校验和与字节不符：按输入原样发送",
                                "Length or checksum differ from the bytes: sent as typed"));
}

void CommandConsoleWindow::FillInRawFrame() {
    if (const auto bytes = HexBytes(rawFrame_->text()))
        rawFrame_->setText(HexText(WithLengthAndChecksum(*bytes)));
}

bool CommandConsoleWindow::send() {
    if (runner_.running())
        return false;
    QString name;
    unsigned int address = 0;
    if (!module_.Selected(&name, &address)) {
        SetStatus(Text("未选择模块：请先打开并选择一个模块。",
                       "No module selected: open and choose a module first."));
        return false;
    }
    ConsoleCommand command;
    command.timeoutMs = timeLimit_->value();
    command.count = repeat_->value();
    command.intervalMs = interval_->value();
    QString label;
    std::optional<int> code;
    if (mode_->currentIndex() == kRawTab) {
        const auto bytes = HexBytes(rawFrame_->text());
        if (!bytes || bytes->isEmpty()) {
            SetStatus(Text("原始帧应为十六进制字节。", "The raw frame must be hex bytes."));
            return false;
        }
        command.rawFrame = true;
        command.frame = *bytes;
        code = CommandInstruction(*bytes);
        label = Text("原始帧", "raw frame");
    } else {
        const Instruction &instruction = CurrentInstruction();
        std::vector<QString> values;
        for (QLineEdit *edit : parameters_)
            values.push_back(edit->text());
        QString error;
        auto bytes = ParameterBytes(instruction, values, IsChinese(), &error);
        if (!bytes || (instruction.code == kOtherCode && bytes->isEmpty())) {
            SetStatus(error);
            return false;
        }
        if (instruction.code == kOtherCode) {
            command.instruction = quint8(bytes->at(0));
            command.parameters = bytes->mid(1);
        } else {
            command.instruction = instruction.code;
            command.parameters = *bytes;
        }
        code = command.instruction;
        label = instruction.code == kOtherCode ? Hex2(command.instruction) : instruction.name;
    }
    // A frame that is no command changes nothing the module keeps.
    if (code && ChangesModule(*code)) {
        const QString question =
            IsChinese()
                ? QString::fromUtf8("指令 %1（%2）会改变模块保存的内容（库、寄存器、密码或地址）。"
                                    "确定向 %3 发送 %4 次吗？")
                      .arg(Hex2(*code), label, name)
                      .arg(command.count)
                : QString("Instruction %1 (%2) changes what the module keeps (its library, "
                          "a register, the password or the address). Send it %4 time(s) "
                          "to %3?")
                      .arg(Hex2(*code), label, name)
                      .arg(command.count);
        if (!questions_.yesNo(question, windowTitle())) {
            SetStatus(Text("未发送。", "Not sent."));
            return false;
        }
    }
    stats_.Clear();
    passCodeOfRun_ = passCode_->value();
    ShowFigures();
    if (!runner_.Start(name, command))
        return false;
    log_->appendPlainText(QString("-- %1 -> %2").arg(label, name));
    SetRunning(true);
    SetStatus(Text("发送中…", "Sending..."));
    return true;
}

void CommandConsoleWindow::stop() {
    runner_.Stop();
}

void CommandConsoleWindow::OnAnswer(const ConsoleAnswer &answer) {
    stats_.Add(VerdictOf(answer.result, passCodeOfRun_), answer.roundTripMs);
    log_->appendPlainText(QString("#%1  %2  %3  %4 ms  %5")
                              .arg(answer.index)
                              .arg(answer.result)
                              .arg(codeText_(answer.result))
                              .arg(answer.roundTripMs, 0, 'f', 1)
                              .arg(HexText(answer.payload)));
    // The figures are drawn again a few times a second, not at every answer: a soak of many
    // thousands of fast answers must not sort them all again each time.
    if (!figuresTimer_->isActive())
        figuresTimer_->start();
}

void CommandConsoleWindow::OnFinished(RunEnd end) {
    figuresTimer_->stop();
    ShowFigures();
    SetRunning(false);
    switch (end) {
    case RunEnd::Done: SetStatus(Text("完成。", "Done.")); break;
    case RunEnd::Stopped:
        SetStatus(
            Text("已停止，发送了 %1 条。", "Stopped after %1 command(s).").arg(stats_.sent()));
        break;
    case RunEnd::Gone:
        SetStatus(Text("模块已关闭：停止。", "The module was closed: stopped."));
        break;
    case RunEnd::NoLink:
        SetStatus(
            Text("模块的端口无法打开：停止。", "The module's port cannot be opened: stopped."));
        break;
    }
}

void CommandConsoleWindow::ShowFigures() {
    counters_->setText(
        Text("已发送 %1   通过 %2   失败 %3   超时 %4", "Sent %1   Pass %2   Fail %3   Timeout %4")
            .arg(stats_.sent())
            .arg(stats_.passed())
            .arg(stats_.failed())
            .arg(stats_.timedOut()));
    auto ms = [](double value) { return QString::number(value, 'f', 1); };
    roundTrips_->setText(Text("往返 最小 %1  中位 %2  p95 %3  最大 %4 ms",
                              "Round trip min %1  median %2  p95 %3  max %4 ms")
                             .arg(ms(stats_.minimum()), ms(stats_.median()),
                                  ms(stats_.percentile95()), ms(stats_.maximum())));
    histogram_->setCounts(stats_.Histogram(kHistogramBins), stats_.minimum(), stats_.maximum());
}

void CommandConsoleWindow::SetRunning(bool running) {
    send_->setEnabled(!running);
    stop_->setEnabled(running);
}

void CommandConsoleWindow::SetStatus(const QString &text) {
    status_->setText(text);
}

void CommandConsoleWindow::closeEvent(QCloseEvent *event) {
    // A closed console sends nothing more.
    runner_.Stop();
    QWidget::closeEvent(event);
}

} // namespace pb::console
