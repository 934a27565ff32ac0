#include "frame_monitor_window.h"

#include "../shell/program_state.h"
#include "../shell/questions.h"
#include "files/replacement_file.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace pb {

namespace {

QString Text(const char *chinese, const char *english) {
    return IsChinese() ? QString::fromUtf8(chinese) : QString::fromUtf8(english);
}

QString Hex2(int value) {
    return QString("%1").arg(value & 0xFF, 2, 16, QChar('0')).toUpper();
}

enum Column { kTime, kLink, kDirection, kAddress, kFrame, kDetails, kColumns };

} // namespace

QString ModuleKey(const trace::MonitorEntry &entry) {
    return QString::fromStdString(entry.link) + ' ' +
           QString("%1").arg(entry.address, 8, 16, QChar('0')).toUpper();
}

FrameMonitorWindow::FrameMonitorWindow(Questions &questions, std::function<QString(int)> codeText,
                                       const QString &tracePath, qint64 offset, QWidget *parent)
    : QWidget(parent, Qt::Window), questions_(questions), codeText_(std::move(codeText)),
      reader_(tracePath, offset) {
    setObjectName("frameMonitor");
    setWindowTitle(QString::fromUtf8(IsChinese() ? "帧监视器" : "Frame monitor"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    pause_ = new QPushButton(Text("暂停", "Pause"), this);
    pause_->setObjectName("pause");
    pause_->setCheckable(true);
    modules_ = new QComboBox(this);
    modules_->setObjectName("modules");
    modules_->addItem(Text("所有模块", "All modules"), QString());
    modules_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto *copy = new QPushButton(Text("复制", "Copy"), this);
    copy->setObjectName("copy");
    auto *save = new QPushButton(Text("保存...", "Save..."), this);
    save->setObjectName("save");
    count_ = new QLabel(this);
    count_->setObjectName("count");
    bar->addWidget(pause_);
    bar->addWidget(new QLabel(Text("模块:", "Module:"), this));
    bar->addWidget(modules_);
    bar->addWidget(copy);
    bar->addWidget(save);
    bar->addStretch();
    bar->addWidget(count_);
    layout->addLayout(bar);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName("frames");
    table_->setHorizontalHeaderLabels({Text("时间", "Time"), Text("链路", "Link"),
                                       Text("方向", "Direction"), Text("地址", "Address"),
                                       Text("帧", "Frame"), Text("内容", "Details")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Room for the widest text of each column: time, link, direction, address, frame name.
    const QFontMetrics metrics(font());
    const QString widest[] = {"00:00:00.000 ", "serial ", "module → PC ", "FFFFFFFF ",
                              "PSHighSpeedSearch (1Bh) "};
    for (int column = 0; column < kDetails; ++column)
        table_->setColumnWidth(column, metrics.horizontalAdvance(widest[column]) + 16);
    layout->addWidget(table_);
    if (reader_.path().isEmpty())
        count_->setText(Text("没有帧跟踪 (VANTOR_TRACE)", "No frame trace (VANTOR_TRACE)"));

    connect(pause_, &QPushButton::toggled, this, [this](bool on) {
        pause_->setText(on ? Text("继续", "Resume") : Text("暂停", "Pause"));
        if (!on)
            refresh();
    });
    connect(modules_, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    connect(copy, &QPushButton::clicked, this, [this] { Copy(); });
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    timer_ = new QTimer(this);
    timer_->setInterval(200);
    connect(timer_, &QTimer::timeout, this, [this] { refresh(); });
    timer_->start();
    resize(900, 420);
    refresh();
}

bool FrameMonitorWindow::paused() const {
    return pause_->isChecked();
}

QString FrameMonitorWindow::CodeText(int code) {
    auto it = codeTexts_.find(code);
    if (it == codeTexts_.end())
        it = codeTexts_.insert(code, codeText_ ? codeText_(code).trimmed() : QString());
    return it.value();
}

void FrameMonitorWindow::refresh() {
    if (paused())
        return;
    const std::vector<trace::TracedFrame> frames = reader_.readNew();
    if (frames.empty())
        return;
    for (const trace::TracedFrame &frame : frames) {
        const bool added = builder_.add(frame);
        const int index = static_cast<int>(builder_.entries().size()) - 1;
        const trace::MonitorEntry &entry = builder_.entries().back();
        if (!Shown(entry))
            continue;
        if (added || shownEntries_.empty() || shownEntries_.back() != index) {
            shownEntries_.push_back(index);
            table_->insertRow(table_->rowCount());
        }
        ShowEntry(table_->rowCount() - 1, entry);
    }
    UpdateModules();
    count_->setText(Text("%1 行", "%1 rows").arg(table_->rowCount()));
    table_->scrollToBottom();
}

bool FrameMonitorWindow::Shown(const trace::MonitorEntry &entry) const {
    const QString wanted = modules_->currentData().toString();
    return wanted.isEmpty() || ModuleKey(entry) == wanted;
}

void FrameMonitorWindow::Rebuild() {
    table_->setRowCount(0);
    shownEntries_.clear();
    const auto &entries = builder_.entries();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        if (!Shown(entries[i]))
            continue;
        shownEntries_.push_back(i);
        table_->insertRow(table_->rowCount());
        ShowEntry(table_->rowCount() - 1, entries[i]);
    }
    count_->setText(Text("%1 行", "%1 rows").arg(table_->rowCount()));
}

void FrameMonitorWindow::UpdateModules() {
    for (const trace::MonitorEntry &entry : builder_.entries()) {
        const QString key = ModuleKey(entry);
        if (modules_->findData(key) < 0)
            modules_->addItem(key, key);
    }
}

void FrameMonitorWindow::ShowEntry(int row, const trace::MonitorEntry &entry) {
    using Kind = trace::MonitorEntry::Kind;
    QString frame;
    QString details;
    switch (entry.kind) {
    case Kind::Command: {
        const QString name = QString::fromStdString(entry.name);
        frame =
            QString("%1 (%2h)")
                .arg(name.isEmpty() ? Text("指令", "instruction") : name, Hex2(entry.instruction));
        details = QString::fromStdString(trace::HexBytes(entry.parameters));
        break;
    }
    case Kind::Answer:
        frame = Text("应答 %1h", "answer %1h").arg(Hex2(entry.confirmation));
        details = CodeText(entry.confirmation);
        if (!entry.parameters.empty())
            details += "  [" + QString::fromStdString(trace::HexBytes(entry.parameters)) + "]";
        break;
    case Kind::Data:
        frame = Text("数据 %1 包", "data, %1 packets").arg(entry.packets);
        details = Text("%1 字节", "%1 bytes").arg(entry.dataBytes) +
                  (entry.finished ? QString() : QString::fromUtf8(" …"));
        break;
    case Kind::Other:
        frame = Text("帧", "frame");
        details = QString::fromStdString(trace::HexBytes(entry.rawBytes));
        break;
    }
    const bool sent = entry.direction == trace::Direction::Sent;
    const QString cells[kColumns] = {QString::fromStdString(entry.time),
                                     QString::fromStdString(entry.link),
                                     sent ? Text("PC → 模块", "PC → module")
                                          : Text("模块 → PC", "module → PC"),
                                     QString("%1").arg(entry.address, 8, 16, QChar('0')).toUpper(),
                                     frame,
                                     details};
    for (int column = 0; column < kColumns; ++column) {
        QTableWidgetItem *item = table_->item(row, column);
        if (item == nullptr)
            table_->setItem(row, column, item = new QTableWidgetItem);
        item->setText(cells[column]);
    }
}

QString FrameMonitorWindow::shownText(bool selectedOnly) const {
    QStringList lines;
    for (int row = 0; row < table_->rowCount(); ++row) {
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
    const bool selected = !table_->selectedItems().isEmpty();
    QApplication::clipboard()->setText(shownText(selected));
}

void FrameMonitorWindow::Save() {
    const QString path = questions_.saveFile(
        Text("保存帧", "Save frames"),
        Text("文本文件(*.txt);;所有文件(*.*)", "Text File(*.txt);;All File(*.*)"), "frames.txt");
    if (path.isEmpty())
        return;
    QSaveFile file(path);
    const QByteArray text = shownText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit() ||
        !benchcore::SyncFolderOf(QFile::encodeName(path).toStdString()))
        questions_.message(Text("无法保存文件。", "The file could not be saved."), "PrintBench",
                           MessageIcon::Warning);
}

} // namespace pb
