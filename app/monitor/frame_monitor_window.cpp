/*
 * Shows traced frames as a filterable table, with the fields and bytes of the selected row below
 * it. A timer has refresh read new lines; showLines feeds them to builder_, which groups them into
 * entries, and ApplyChanges or Rebuild brings the table up to date. shownEntries_ (row to entry
 * index) and rowOfEntry_ (entry index to row, -1 when hidden) describe the same rows and have to
 * change together with the table. A trace opened from a file gets a child window of the same class
 * that has no file to follow. retranslate fills the texts and the fixed filter choices, so it has
 * to run before any entry is filtered.
 */
#include "frame_monitor_window.h"

#include "../controls/tool_window_access.h"
#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "files/replacement_file.h"
#include "monitor_texts.h"
#include "trace/trace_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

namespace pb {

namespace {

// The order is shared by the header labels in retranslate and the cells in ShowEntry; kColumns
// stays last because it is their count.
enum Column { kTime, kLink, kDirection, kAddress, kFrame, kDetails, kSince, kTiming, kColumns };

constexpr int kRefreshMs = 200;
// The most entries the window holds; past it the oldest quarter goes.
constexpr size_t kMaxEntries = 200000;
// 150000 of 200000. Dropping a quarter at once means the full rebuild that follows comes again
// only after some 50000 more entries, not at each new line.
constexpr size_t kKeptEntries = kMaxEntries / 4 * 3;
// Choices of the code filter that are no confirmation codes. They are negative, so the comparison
// with a real code in Shown, made for 0 and up, passes them by.
constexpr int kAllCodes = -1;
constexpr int kProblemCodes = -2;
constexpr int kCellMargin = 16;
constexpr int kDefaultWidth = 1100;
constexpr int kDefaultHeight = 640;

// A label of the bars with its two texts.
struct LabelText {
    const char *chinese;
    const char *english;
};
// Matched by position with labels_, which BuildLayout fills in the order of its label() calls; a
// label added there needs its text at the same place here.
constexpr LabelText kLabelTexts[] = {
    {"模块:", "Module:"}, {"链路:", "Link:"},   {"方向:", "Direction:"}, {"指令:", "Instruction:"},
    {"确认码:", "Code:"}, {"时间从:", "From:"}, {"到:", "To:"},          {"查找:", "Find:"},
};

QString Text(const char *chinese, const char *english) {
    return MonitorText(chinese, english);
}

// The low byte as two upper-case digits: 27 gives "1B", 5 gives "05".
QString Hex2(int value) {
    return QString("%1").arg(value & 0xFF, 2, 16, QChar('0')).toUpper();
}

QString ErrorText(const trace::TraceFileContents &contents) {
    using E = trace::TraceFileError;
    switch (contents.error) {
    case E::None: break;
    case E::CannotOpen: return Text("无法打开文件。", "The file cannot be opened.");
    case E::NotRegular:
        return Text("这不是普通文件 (目录、管道或设备)。",
                    "This is not a regular file (a folder, a pipe or a device).");
    case E::TooLarge:
        // The shift by 20 turns bytes into whole MB of 1048576 bytes.
        return Text("文件太大 (最多 %1 MB, %2 行)。",
                    "The file is too large (at most %1 MB and %2 lines).")
            .arg(trace::kMaxTraceFileBytes >> 20)
            .arg(trace::kMaxTraceLines);
    case E::NotATrace: return Text("这不是帧跟踪文件。", "This is not a frame trace file.");
    case E::Damaged:
        return Text("跟踪文件已损坏 (从第 %1 字节起)。",
                    "The trace file is damaged (from byte %1 on).")
            .arg(contents.errorOffset);
    case E::OtherLinkType:
        return Text("这个 pcapng 文件不是 PrintBench 的帧跟踪 (链路类型不同)。",
                    "This pcapng file is not a PrintBench frame trace (another link type).");
    case E::ReadFailed: return Text("读取文件失败。", "The file could not be read.");
    }
    return {};
}

} // namespace

// The link is part of the key, so the same address on two links counts as two modules. The key
// serves as both the text and the data of a choice in the module filter, for example "serial
// FFFFFFFF".
QString ModuleKey(const trace::MonitorEntry &entry) {
    return QString::fromStdString(entry.link) + ' ' +
           QString("%1").arg(entry.address, 8, 16, QChar('0')).toUpper();
}

// Turns a time typed into the filter into microseconds of the day. Empty or malformed text gives
// -1, which Shown takes as no limit, so a mistyped time hides nothing.
std::int64_t FilterTime(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return -1;
    // "HH:MM:SS" or with up to six digits of fraction, as a trace line writes it.
    const QStringList parts = trimmed.split('.');
    if (parts.size() > 2 || parts[0].size() != 8 ||
        (parts.size() == 2 && (parts[1].isEmpty() || parts[1].size() > 6)))
        return -1;
    // Padded on the right, as a fraction needs: "25" becomes 250000 microseconds, not 25.
    const QString fraction = parts.size() == 2 ? parts[1].leftJustified(6, '0') : "000000";
    // The time is wrapped in a minimal trace line so that the trace parser reads it and the filter
    // follows the same rules as the trace: "12:30:05.25" is parsed as "12:30:05.250000 > serial
    // 00" and gives 45005250000.
    const auto line = trace::ParseLine((parts[0] + "." + fraction + " > serial 00").toStdString());
    return line ? line->micros : -1;
}

FrameMonitorWindow::FrameMonitorWindow(Questions &questions, std::function<QString(int)> codeText,
                                       const QString &tracePath, qint64 offset, QWidget *parent)
    : QWidget(parent, Qt::Window), questions_(questions), codeText_(std::move(codeText)),
      reader_(tracePath, offset) {
    setObjectName("frameMonitor");
    MarkAsToolWindow(this);
    // BuildLayout leaves the filters empty and retranslate gives them their "all" choices. Both
    // come before refresh: an empty box would read as 0 in Shown and let through instruction 0 and
    // code 0 alone.
    BuildLayout();
    retranslate();
    timer_ = new QTimer(this);
    timer_->setInterval(kRefreshMs);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    // A window made for a loaded file has no path to follow, so its timer stays off.
    if (!reader_.path().isEmpty())
        timer_->start();
    resize(kDefaultWidth, kDefaultHeight);
    refresh();
}

void FrameMonitorWindow::BuildLayout() {
    auto *layout = new QVBoxLayout(this);
    // Made without text; retranslate finds it by its place in labels_, so the order of the calls
    // below matters.
    auto label = [this] {
        auto *made = new QLabel(this);
        labels_.append(made);
        return made;
    };
    auto combo = [this](const char *name) {
        auto *made = new QComboBox(this);
        made->setObjectName(name);
        made->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return made;
    };
    auto button = [this](const char *name) {
        auto *made = new QPushButton(this);
        made->setObjectName(name);
        return made;
    };
    pause_ = button("pause");
    pause_->setCheckable(true);
    modules_ = combo("modules");
    links_ = combo("links");
    directions_ = combo("directions");
    instructions_ = combo("instructions");
    codes_ = combo("codes");
    transfers_ = new QCheckBox(this);
    transfers_->setObjectName("transfers");
    transfers_->setChecked(true);
    copy_ = button("copy");
    save_ = button("save");
    load_ = button("load");
    count_ = new QLabel(this);
    count_->setObjectName("count");
    from_ = new QLineEdit(this);
    from_->setObjectName("from");
    to_ = new QLineEdit(this);
    to_->setObjectName("to");
    find_ = new QLineEdit(this);
    find_->setObjectName("find");
    findButton_ = button("findNext");
    // Wide enough for a time with six digits of fraction, though the hint shows three; both forms
    // are accepted.
    for (QLineEdit *time : {from_, to_}) {
        time->setPlaceholderText("HH:MM:SS.mmm");
        time->setMaximumWidth(QFontMetrics(font()).horizontalAdvance("00:00:00.000000") + 24);
    }

    auto *bar = new QHBoxLayout;
    bar->addWidget(pause_);
    bar->addWidget(label());
    bar->addWidget(modules_);
    bar->addWidget(label());
    bar->addWidget(links_);
    bar->addWidget(label());
    bar->addWidget(directions_);
    bar->addWidget(label());
    bar->addWidget(instructions_);
    bar->addWidget(label());
    bar->addWidget(codes_);
    bar->addWidget(transfers_);
    bar->addStretch();
    bar->addWidget(count_);
    layout->addLayout(bar);
    auto *second = new QHBoxLayout;
    second->addWidget(label());
    second->addWidget(from_);
    second->addWidget(label());
    second->addWidget(to_);
    second->addWidget(label());
    second->addWidget(find_);
    second->addWidget(findButton_);
    second->addStretch();
    second->addWidget(copy_);
    second->addWidget(save_);
    second->addWidget(load_);
    layout->addLayout(second);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName("frames");
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The details take whatever width is left, which is why they have no entry in the list of
    // widest texts below.
    table_->horizontalHeader()->setSectionResizeMode(kDetails, QHeaderView::Stretch);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Room for the widest text of each column but the details.
    const QFontMetrics metrics(font());
    const QMap<int, QString> widest = {{kTime, "00:00:00.000000 "},
                                       {kLink, "serial "},
                                       {kDirection, "module → PC "},
                                       {kAddress, "FFFFFFFF "},
                                       {kFrame, "PSHighSpeedSearch (1Bh) "},
                                       {kSince, "999.9 ms "},
                                       {kTiming, "no answer "}};
    for (auto it = widest.begin(); it != widest.end(); ++it)
        table_->setColumnWidth(it.key(), metrics.horizontalAdvance(it.value()) + kCellMargin);

    details_ = new QTreeWidget(this);
    details_->setObjectName("details");
    details_->setColumnCount(2);
    details_->setRootIsDecorated(true);
    bytes_ = new QPlainTextEdit(this);
    bytes_->setObjectName("bytes");
    bytes_->setReadOnly(true);
    // With a fixed-width font and no wrapping, the columns of the hex dump stay aligned.
    bytes_->setLineWrapMode(QPlainTextEdit::NoWrap);
    bytes_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto *panes = new QSplitter(Qt::Horizontal, this);
    panes->addWidget(details_);
    panes->addWidget(bytes_);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(table_);
    split->addWidget(panes);
    // Spare height is shared 3 to 2: of 500 extra pixels the table gets 300 and the panes 200.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split);

    // The handlers are connected after all widgets are made, because they reach into the table,
    // the filters and both panes. Setting the transfers box above therefore rebuilds nothing yet.
    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        pause_->setText(on ? Text("继续", "Resume") : Text("暂停", "Pause"));
        // Nothing was read during the pause, so resuming fetches the lines that came meanwhile at
        // once instead of at the next tick.
        if (!on)
            refresh();
    });
    // The signal comes when the current choice changes. Choices that UpdateFilterChoices appends
    // leave the current one as it is and so cause no rebuild.
    for (QComboBox *filter : {modules_, links_, directions_, instructions_, codes_})
        connect(filter, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    connect(transfers_, &QCheckBox::toggled, this, [this] { Rebuild(); });
    // editingFinished comes on Enter or when the box loses the focus, so the table is not rebuilt
    // at each key typed.
    for (QLineEdit *time : {from_, to_})
        connect(time, &QLineEdit::editingFinished, this, [this] { Rebuild(); });
    connect(find_, &QLineEdit::returnPressed, this, [this] { findNext(find_->text()); });
    connect(findButton_, &QPushButton::clicked, this, [this] { findNext(find_->text()); });
    auto *findKey = new QShortcut(QKeySequence::Find, this);
    connect(findKey, &QShortcut::activated, this, [this] { find_->setFocus(); });
    auto *nextKey = new QShortcut(QKeySequence::FindNext, this);
    connect(nextKey, &QShortcut::activated, this, [this] { findNext(find_->text()); });
    connect(copy_, &QPushButton::clicked, this, [this] { Copy(); });
    connect(save_, &QPushButton::clicked, this, [this] { Save(); });
    connect(load_, &QPushButton::clicked, this, [this] { Load(); });
    connect(table_, &QTableWidget::itemSelectionChanged, this, [this] { ShowSelected(); });
}

// Sets the texts in the current language and can be called again at any time: fixed choices are
// added on the first call and renamed later, and the current choice of each filter stays. Called
// in the constructor, again by openTrace once the file name is known, and by a parent window for
// its loaded traces.
void FrameMonitorWindow::retranslate() {
    const QString title = Text("帧监视器", "Frame monitor");
    setWindowTitle(loadedFrom_.isEmpty() ? title
                                         : title + " - " + QFileInfo(loadedFrom_).fileName());
    pause_->setText(paused() ? Text("继续", "Resume") : Text("暂停", "Pause"));
    for (int i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(Text(kLabelTexts[i].chinese, kLabelTexts[i].english));
    transfers_->setText(Text("显示传输", "Transfers"));
    copy_->setText(Text("复制", "Copy"));
    save_->setText(Text("保存...", "Save..."));
    load_->setText(Text("打开...", "Open..."));
    findButton_->setText(Text("查找下一个", "Find next"));
    table_->setHorizontalHeaderLabels({Text("时间", "Time"), Text("链路", "Link"),
                                       Text("方向", "Direction"), Text("地址", "Address"),
                                       Text("帧", "Frame"), Text("内容", "Details"),
                                       Text("间隔", "Since"), Text("往返/速率", "Round trip")});
    details_->setHeaderLabels({Text("字段", "Field"), Text("值", "Value")});
    // The first entry of each filter is "all"; the others are names, numbers or code texts.
    const QSignalBlocker blockModules(modules_), blockLinks(links_), blockDirections(directions_),
        blockCodes(codes_), blockInstructions(instructions_);
    // Renames the entry in place once it exists, so its data and the user's choice survive a
    // change of language.
    auto setFirst = [](QComboBox *box, const QString &text, const QVariant &data) {
        if (box->count() == 0)
            box->addItem(text, data);
        else
            box->setItemText(0, text);
    };
    setFirst(modules_, Text("所有模块", "All modules"), QString());
    setFirst(links_, Text("所有链路", "All links"), QString());
    // A count of 1 means that just the "all" entry is there, so the fixed choices are added a
    // single time. The same test guards the other boxes below.
    if (links_->count() == 1)
        for (const char *link : {"serial", "usb", "udisk"})
            links_->addItem(link, QString(link));
    setFirst(directions_, Text("双向", "Both"), 0);
    if (directions_->count() == 1) {
        // The data 1 and 2 is what Shown compares with; the texts are set after this block, on
        // each call.
        directions_->addItem(QString(), 1);
        directions_->addItem(QString(), 2);
    }
    directions_->setItemText(1, DirectionText(trace::Direction::Sent));
    directions_->setItemText(2, DirectionText(trace::Direction::Received));
    setFirst(instructions_, Text("所有指令", "All instructions"), -1);
    if (instructions_->count() == 1)
        for (int code : trace::NamedInstructions())
            instructions_->addItem(
                QString("%1h %2").arg(Hex2(code),
                                      QString::fromStdString(trace::InstructionName(code))),
                code);
    setFirst(codes_, Text("所有确认码", "All codes"), kAllCodes);
    // Entry 1 is reserved for the rows that went wrong. The codes met in the trace are appended by
    // UpdateFilterChoices from entry 2 on, and the loop below relies on that.
    if (codes_->count() == 1)
        codes_->addItem(QString(), kProblemCodes);
    codes_->setItemText(1, Text("出错的行", "Rows that went wrong"));
    // Emptied before the codes are named again, or CodeText would go on giving the texts of the
    // former language.
    codeTexts_.clear();
    for (int i = 2; i < codes_->count(); ++i) {
        const int code = codes_->itemData(i).toInt();
        codes_->setItemText(i, QString("%1h %2").arg(Hex2(code), CodeText(code)));
    }
    // While the constructor of a loaded window runs, loadedFrom_ is still empty and this text is
    // set; the second call from openTrace replaces it with the count.
    if (reader_.path().isEmpty() && loadedFrom_.isEmpty())
        count_->setText(Text("没有帧跟踪 (VANTOR_TRACE)", "No frame trace (VANTOR_TRACE)"));
    else
        UpdateCount();
    // The rows again in the new language, the selection kept.
    const int selected = table_->currentRow();
    // The set of rows does not depend on the language, so the cells are rewritten in place and
    // neither row map changes.
    for (int row = 0; row < static_cast<int>(shownEntries_.size()); ++row)
        ShowEntry(row, builder_.entries()[shownEntries_[static_cast<size_t>(row)]]);
    // openTrace makes loaded windows direct children of the window that opened them. Looking one
    // level down is enough, since each of them passes the call on to its own children.
    for (FrameMonitorWindow *loaded :
         findChildren<FrameMonitorWindow *>(QString(), Qt::FindDirectChildrenOnly))
        loaded->retranslate();
    if (selected >= 0)
        selectRow(selected);
    ShowSelected();
}

bool FrameMonitorWindow::paused() const {
    return pause_->isChecked();
}

// Remembers each text after the first request, because filling the table asks for the same few
// codes again and again. With no text function set, the text is empty.
QString FrameMonitorWindow::CodeText(int code) {
    auto it = codeTexts_.find(code);
    if (it == codeTexts_.end())
        it = codeTexts_.insert(code, codeText_ ? codeText_(code).trimmed() : QString());
    return it.value();
}

void FrameMonitorWindow::refresh() {
    if (paused())
        return;
    showLines(reader_.readNew());
}

// Takes lines both from the followed trace and from a loaded file, so the limit on entries holds
// for either.
void FrameMonitorWindow::showLines(const std::vector<trace::TracedFrame> &lines) {
    // Returning here also leaves the scroll position alone; otherwise each idle tick would pull
    // the table back to its end.
    if (lines.empty())
        return;
    for (const trace::TracedFrame &line : lines)
        builder_.add(line);
    if (builder_.entries().size() > kMaxEntries) {
        // Counted before the entries go: with 200010 of them, 50010 are added to the dropped total
        // and 150000 stay.
        droppedEntries_ += static_cast<long long>(builder_.entries().size() - kKeptEntries);
        builder_.keepLast(kKeptEntries);
        // Dropping the oldest entries shifts the index of those that remain, so the scan for
        // choices starts over. Modules and codes already offered are found there and not added
        // twice.
        choicesSeen_ = 0;
        UpdateFilterChoices();
        Rebuild();
    } else {
        UpdateFilterChoices();
        ApplyChanges();
    }
    table_->scrollToBottom();
}

// Shows the entries the last lines added or changed: new ones at the end, changed ones where
// they are; a change that moves an entry into or out of the shown rows rebuilds them all.
void FrameMonitorWindow::ApplyChanges() {
    const auto &entries = builder_.entries();
    // Entries the builder has just added start with -1, no row; the rows of the earlier ones are
    // kept.
    rowOfEntry_.resize(entries.size(), -1);
    bool rebuild = false;
    for (size_t index : builder_.takeChanged()) {
        // The filters are asked again for a changed entry, since a later line can alter what they
        // look at.
        const bool shown = Shown(entries[index]);
        const int row = rowOfEntry_[index];
        if (row >= 0 && shown) {
            ShowEntry(row, entries[index]);
        } else if (row < 0 && shown && (shownEntries_.empty() || index > shownEntries_.back())) {
            // Appending is right only for an entry that comes after the last one shown, as the
            // rows keep the order of the entries. With entries 3 and 7 shown, entry 9 is appended
            // here, while entry 5, should it now pass the filters, needs a rebuild. The row number
            // is taken before insertRow, when the count is still the index of the new row.
            rowOfEntry_[index] = table_->rowCount();
            shownEntries_.push_back(index);
            table_->insertRow(table_->rowCount());
            ShowEntry(table_->rowCount() - 1, entries[index]);
        } else if (row >= 0 || shown) {
            // The entry has to leave the table or belongs between existing rows. Either would
            // shift the rows after it, so one rebuild after the loop settles all such cases
            // together.
            rebuild = true;
        }
    }
    if (rebuild)
        Rebuild();
    UpdateCount();
}

// The first number is the rows that pass the filters; the second is all entries dropped so far,
// whatever the filters say.
void FrameMonitorWindow::UpdateCount() {
    QString text = Text("%1 行", "%1 rows").arg(table_->rowCount());
    if (droppedEntries_ > 0)
        text += Text(" (已丢弃最早的 %1 行)", " (the oldest %1 dropped)").arg(droppedEntries_);
    count_->setText(text);
}

// An entry has to pass all the filters, and each one has a value that switches it off: empty text
// for module and link, 0 for direction, a negative number for instruction and code, -1 for a time.
bool FrameMonitorWindow::Shown(const trace::MonitorEntry &entry) const {
    using Kind = trace::MonitorEntry::Kind;
    const QString module = modules_->currentData().toString();
    if (!module.isEmpty() && ModuleKey(entry) != module)
        return false;
    const QString link = links_->currentData().toString();
    if (!link.isEmpty() && QString::fromStdString(entry.link) != link)
        return false;
    const int direction = directions_->currentData().toInt();
    if ((direction == 1 && entry.direction != trace::Direction::Sent) ||
        (direction == 2 && entry.direction != trace::Direction::Received))
        return false;
    const int instruction = instructions_->currentData().toInt();
    if (instruction >= 0 && entry.instruction != instruction)
        return false;
    const int code = codes_->currentData().toInt();
    // A row counts as gone wrong when it is an error, carries a code above 0, is noise or was
    // retried. A code of 0 or below does not make it one.
    if (code == kProblemCodes && !entry.isError() && entry.confirmation <= 0 &&
        entry.kind != Kind::Noise && !entry.retried)
        return false;
    if (code >= 0 && entry.confirmation != code)
        return false;
    if (!transfers_->isChecked() && entry.kind == Kind::Transfer)
        return false;
    // Both ends belong to the range, but a time without fraction means its exact start: with
    // "12:00:05" as the end, an entry at 12:00:05.300000 is already outside.
    const std::int64_t from = FilterTime(from_->text()), to = FilterTime(to_->text());
    if ((from >= 0 && entry.micros < from) || (to >= 0 && entry.micros > to))
        return false;
    return true;
}

// Fills the table from the start with the entries that pass the filters and makes both row maps
// anew.
void FrameMonitorWindow::Rebuild() {
    // Looked up before the rows are cleared, because the lookup goes through the current row and
    // shownEntries_.
    const trace::MonitorEntry *selected = SelectedEntry();
    table_->setRowCount(0);
    shownEntries_.clear();
    const auto &entries = builder_.entries();
    rowOfEntry_.assign(entries.size(), -1);
    int selectedRow = -1;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!Shown(entries[i]))
            continue;
        // Comparing addresses is enough to know the entry again, as the entries themselves do not
        // change during the loop.
        if (&entries[i] == selected)
            selectedRow = table_->rowCount();
        rowOfEntry_[i] = table_->rowCount();
        shownEntries_.push_back(i);
        table_->insertRow(table_->rowCount());
        ShowEntry(table_->rowCount() - 1, entries[i]);
    }
    // When the filters now hide the entry that was selected, nothing is selected and the
    // ShowSelected below empties the panes.
    if (selectedRow >= 0)
        selectRow(selectedRow);
    UpdateCount();
    ShowSelected();
}

// Offers the modules and codes of the entries made since the last call (an entry keeps its
// module and code once made).
void FrameMonitorWindow::UpdateFilterChoices() {
    const auto &entries = builder_.entries();
    // Continues where the last call stopped, so a tick looks at the new entries alone and not at
    // the whole list.
    for (; choicesSeen_ < entries.size(); ++choicesSeen_) {
        const trace::MonitorEntry &entry = entries[choicesSeen_];
        const QString key = ModuleKey(entry);
        if (modules_->findData(key) < 0)
            modules_->addItem(key, key);
        // Codes are taken from answers alone. New ones go to the end of the box in the order they
        // are met, which keeps the two fixed entries in front.
        if (entry.kind == trace::MonitorEntry::Kind::Answer &&
            codes_->findData(entry.confirmation) < 0)
            codes_->addItem(
                QString("%1h %2").arg(Hex2(entry.confirmation), CodeText(entry.confirmation)),
                entry.confirmation);
    }
}

// The first match decides, so the order of the tests is a ranking: an entry that timed out and was
// also retried is orange, not yellow. An invalid colour at the end means the normal background.
QColor FrameMonitorWindow::RowColour(const trace::MonitorEntry &entry) {
    using Kind = trace::MonitorEntry::Kind;
    if (entry.kind == Kind::Timeout || entry.timedOut)
        return QColor(250, 214, 160); // orange: no answer in time
    if (entry.abandoned)
        return QColor(244, 204, 232); // pink: a stream that stopped part-way
    if (entry.checksumBad || entry.failed || entry.kind == Kind::Invalid)
        return QColor(244, 190, 190); // red: a frame or transfer that is wrong
    if (entry.retried)
        return QColor(250, 240, 170); // yellow: taken again after a failed attempt
    if (entry.kind == Kind::Noise)
        return QColor(222, 214, 244); // lavender: bytes before a start code
    return {};
}

// Fills a new row or rewrites an existing one; the row has to be in the table already.
void FrameMonitorWindow::ShowEntry(int row, const trace::MonitorEntry &entry) {
    const CodeTextOf codeText = [this](int code) { return CodeText(code); };
    // Listed in the order of Column, since the loop below uses the column number as the index.
    const QString cells[kColumns] = {QString::fromStdString(trace::TimeText(entry.micros)),
                                     QString::fromStdString(entry.link),
                                     DirectionText(entry.direction),
                                     QString("%1").arg(entry.address, 8, 16, QChar('0')).toUpper(),
                                     FrameCell(entry),
                                     DetailsCell(entry, codeText),
                                     SpanText(entry.sincePrevious),
                                     TimingCell(entry)};
    const QColor colour = RowColour(entry);
    // An answer that refuses (a code other than 0) is written in red.
    const bool refused = entry.kind == trace::MonitorEntry::Kind::Answer && entry.confirmation != 0;
    for (int column = 0; column < kColumns; ++column) {
        // A cell gets its item on the first call and keeps it later, so updating a row does not
        // disturb its selection.
        QTableWidgetItem *item = table_->item(row, column);
        if (item == nullptr)
            table_->setItem(row, column, item = new QTableWidgetItem);
        item->setText(cells[column]);
        // The empty brush matters for a row that is rewritten: it takes away a colour from an
        // earlier state of the entry. The same holds for the text colour.
        item->setBackground(colour.isValid() ? QBrush(colour) : QBrush());
        item->setForeground(refused ? QBrush(QColor(170, 0, 0)) : QBrush());
    }
}

// The entry of the current row, or null when nothing is selected. The pointer leads into builder_,
// so use it at once: keepLast may drop the entry it points to.
const trace::MonitorEntry *FrameMonitorWindow::SelectedEntry() const {
    const int row = table_->currentRow();
    // A table can keep a current row after its selection has been cleared, so the row number alone
    // does not tell whether something is selected.
    if (row < 0 || row >= static_cast<int>(shownEntries_.size()) ||
        table_->selectedItems().isEmpty())
        return nullptr;
    return &builder_.entries()[shownEntries_[static_cast<size_t>(row)]];
}

// Rows outside the table are ignored and leave the selection as it was.
void FrameMonitorWindow::selectRow(int row) {
    if (row < 0 || row >= table_->rowCount())
        return;
    // Through the selection model: the view's own selectRow() would follow the keyboard's
    // modifiers and take a row out of the selection while Ctrl is held.
    table_->selectionModel()->setCurrentIndex(table_->model()->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
    table_->scrollToItem(table_->item(row, 0));
    // Called directly as well, because selecting a row that is already selected sends no signal,
    // while its entry may have new contents.
    ShowSelected();
}

// Fills both panes from the selected entry, or empties them when there is none.
void FrameMonitorWindow::ShowSelected() {
    details_->clear();
    const trace::MonitorEntry *entry = SelectedEntry();
    if (entry == nullptr) {
        bytes_->clear();
        return;
    }
    const CodeTextOf codeText = [this](int code) { return CodeText(code); };
    QTreeWidgetItem *parent = nullptr;
    for (const DetailField &field : EntryFields(*entry, codeText)) {
        // Builds a tree of two levels: a field of depth 0 becomes a top item, and deeper ones go
        // under the latest top item. Depths 0, 1, 1, 0 give two top items, the first with two
        // children. A deeper field with no top item before it becomes a top item itself.
        auto *item = field.depth > 0 && parent != nullptr ? new QTreeWidgetItem(parent)
                                                          : new QTreeWidgetItem(details_);
        if (field.depth == 0)
            parent = item;
        item->setText(0, field.field);
        item->setText(1, field.value);
        if (field.bad)
            item->setForeground(1, QBrush(QColor(170, 0, 0)));
    }
    details_->resizeColumnToContents(0);
    bytes_->setPlainText(HexDump(*entry));
}

// Gives the tree as text, one field per line with a tab before the value and children indented by
// two spaces. Two loops are enough because ShowSelected makes no deeper levels.
QString FrameMonitorWindow::detailsText() const {
    QStringList lines;
    for (int i = 0; i < details_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = details_->topLevelItem(i);
        lines << item->text(0) + '\t' + item->text(1);
        for (int j = 0; j < item->childCount(); ++j)
            lines << "  " + item->child(j)->text(0) + '\t' + item->child(j)->text(1);
    }
    return lines.join('\n');
}

QString FrameMonitorWindow::bytesText() const {
    return bytes_->toPlainText();
}

// Looks through the cells of the shown rows as they are displayed, ignoring case; entries hidden
// by the filters are not found. Selects the first match and returns true, or leaves the selection
// and returns false.
bool FrameMonitorWindow::findNext(const QString &text) {
    if (text.isEmpty() || table_->rowCount() == 0)
        return false;
    const int rows = table_->rowCount();
    // With nothing selected the search starts at row 0, as -1 plus the first step.
    const int start = table_->selectedItems().isEmpty() ? -1 : table_->currentRow();
    for (int step = 1; step <= rows; ++step) {
        // Wraps at the end: from row 3 of 5 the order is 4, 0, 1, 2, 3. The selected row comes
        // last, so it is found again when no other row matches.
        const int row = (start + step + rows) % rows;
        for (int column = 0; column < kColumns; ++column)
            if (table_->item(row, column)->text().contains(text, Qt::CaseInsensitive)) {
                selectRow(row);
                return true;
            }
    }
    return false;
}

// One line per row, with tabs between the cells and a line break after each row; no rows give an
// empty string.
QString FrameMonitorWindow::shownText(bool selectedOnly) const {
    QStringList lines;
    for (int row = 0; row < table_->rowCount(); ++row) {
        // Whole rows are selected in this table, so the first cell speaks for its row.
        if (selectedOnly && !table_->item(row, 0)->isSelected())
            continue;
        QStringList cells;
        for (int column = 0; column < kColumns; ++column)
            cells << table_->item(row, column)->text();
        lines << cells.join('\t');
    }
    return lines.isEmpty() ? QString() : lines.join('\n') + '\n';
}

void FrameMonitorWindow::Copy() {
    // With no selection, all shown rows are copied.
    const bool selected = !table_->selectedItems().isEmpty();
    QApplication::clipboard()->setText(shownText(selected));
}

void FrameMonitorWindow::Save() {
    const QString path =
        questions_.saveFile(Text("保存帧", "Save frames"),
                            Text("帧跟踪(*.pcapng);;文本文件(*.txt);;所有文件(*.*)",
                                 "Frame trace(*.pcapng);;Text File(*.txt);;All File(*.*)"),
                            "frames.pcapng");
    if (path.isEmpty())
        return;
    // The ending of the name decides the format, not the file type picked in the dialog:
    // "frames.TXT" is written as text, and a name with any other ending or none as a trace.
    if (path.endsWith(".txt", Qt::CaseInsensitive)) {
        // QSaveFile writes to a temporary file and replaces the target at commit, so a failed
        // write leaves a former file of that name as it was. The checks below run in order and
        // stop at the first failure, so a short write is never committed.
        QSaveFile file(path);
        const QByteArray text = shownText().toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit() ||
            !benchcore::SyncFolderOf(QFile::encodeName(path).toStdString()))
            questions_.message(Text("无法保存文件。", "The file could not be saved."), "PrintBench",
                               MessageIcon::Warning);
        return;
    }
    saveTrace(path);
}

// Writes just the rows that pass the filters. On failure it tells the user and returns false.
bool FrameMonitorWindow::saveTrace(const QString &path) {
    // The lines of the shown rows, in the order they were traced.
    std::vector<const trace::TracedFrame *> lines;
    for (size_t index : shownEntries_)
        for (const trace::TracedFrame &line : builder_.entries()[index].lines)
            lines.push_back(&line);
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto *a, const auto *b) { return a->sequence < b->sequence; });
    std::vector<trace::TracedFrame> ordered;
    ordered.reserve(lines.size());
    for (const trace::TracedFrame *line : lines)
        ordered.push_back(*line);
    // The times of day are taken on today, or on yesterday when the first is later than now.
    const QDateTime now = QDateTime::currentDateTime();
    // LocalDayStart works in microseconds since the epoch, hence the factor of 1000 on Qt's
    // milliseconds.
    std::int64_t day = trace::LocalDayStart(now.toMSecsSinceEpoch() * 1000);
    // At 00:10 a first line of 23:55 cannot be from today. One second before midnight always lies
    // in yesterday, so its day start is right even when a clock change made that day 23 or 25
    // hours long.
    if (!ordered.empty() && ordered.front().micros > now.toMSecsSinceEpoch() * 1000 - day)
        day = trace::LocalDayStart(day - trace::kMicrosPerSecond);
    const std::string bytes = trace::WriteTraceBytes(ordered, day);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit() || !benchcore::SyncFolderOf(QFile::encodeName(path).toStdString())) {
        questions_.message(Text("无法保存文件。", "The file could not be saved."), "PrintBench",
                           MessageIcon::Warning);
        return false;
    }
    return true;
}

void FrameMonitorWindow::Load() {
    const QString path = questions_.openFile(Text("打开帧跟踪", "Open a frame trace"),
                                             Text("帧跟踪(*.pcapng *.trace);;所有文件(*.*)",
                                                  "Frame trace(*.pcapng *.trace);;All File(*.*)"));
    // Null means that the file could not be read and openTrace has already said so.
    if (!path.isEmpty())
        if (FrameMonitorWindow *window = openTrace(path))
            window->show();
}

// Opens a trace file in a window of its own, which the caller has to show. Returns null after a
// message when the file has any error; lines read before the damage are not shown then.
FrameMonitorWindow *FrameMonitorWindow::openTrace(const QString &path) {
    const trace::TraceFileContents contents =
        trace::ReadTraceFile(QFile::encodeName(path).toStdString());
    if (contents.error != trace::TraceFileError::None) {
        questions_.message(ErrorText(contents) + "\n" + path, "PrintBench", MessageIcon::Warning);
        return nullptr;
    }
    // The empty path keeps the new window from following a trace. This window is its parent and so
    // deletes it at the latest with itself.
    auto *window = new FrameMonitorWindow(questions_, codeText_, QString(), 0, this);
    window->setObjectName("loadedTrace");
    // Closing deletes the window, so the returned pointer must not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->loadedFrom_ = path;
    // The constructor has set the texts before the file name was known; this call puts the name
    // into the title.
    window->retranslate();
    window->showLines(contents.lines);
    // showLines ends at the last row, which suits a running trace; a loaded file is read from its
    // beginning.
    window->table_->scrollToTop();
    return window;
}

} // namespace pb
