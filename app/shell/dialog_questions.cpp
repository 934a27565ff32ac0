#include "dialog_questions.h"

#include "../session/module_list_watcher.h"
#include "../tools/notepad_dialog.h"
#include "../tools/start_address_dialog.h"
#include "connect_dialog.h"
#include "dialog_thread.h"
#include "select_com_dialog.h"

#include <QFileDialog>
#include <QMessageBox>

namespace pb {

namespace {

// Warning and Exclamation share one Qt icon; None leaves the switch and gets no icon.
QMessageBox::Icon ToBoxIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Exclamation: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// Message texts use CR LF line ends; the box shows plain line feeds.
QString ForDisplay(const QString &text) {
    // replace changes a string in place, so it works on a copy and the caller's text keeps its CR
    // LF.
    return QString(text).replace("\r\n", "\n");
}

} // namespace

void DialogQuestions::message(const QString &text, const QString &title, MessageIcon icon) {
    RunOnThreadOf(parent_, [&] {
        QMessageBox box(ToBoxIcon(icon), title, ForDisplay(text), QMessageBox::Ok, parent_);
        box.exec();
    });
}

bool DialogQuestions::yesNo(const QString &text, const QString &title) {
    bool yes = false;
    RunOnThreadOf(parent_, [&] {
        // Closing the box or pressing Escape counts as No, so only an explicit Yes gives true.
        yes = QMessageBox::question(parent_, title, ForDisplay(text),
                                    QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    });
    return yes;
}

QString DialogQuestions::openFile(const QString &title, const QString &filter) {
    QString path;
    RunOnThreadOf(parent_,
                  [&] { path = QFileDialog::getOpenFileName(parent_, title, {}, filter); });
    return path;
}

QString DialogQuestions::saveFile(const QString &title, const QString &filter,
                                  const QString &suggestedName) {
    QString path;
    RunOnThreadOf(parent_, [&] {
        // The suggested name goes in as the starting path, which fills in the file name.
        path = QFileDialog::getSaveFileName(parent_, title, suggestedName, filter);
    });
    return path;
}

QString DialogQuestions::chooseFolder(const QString &title) {
    QString path;
    RunOnThreadOf(parent_, [&] { path = QFileDialog::getExistingDirectory(parent_, title); });
    return path;
}

int DialogQuestions::selectComPort() {
    int index = -1;
    RunOnThreadOf(parent_, [&] {
        SelectComDialog dialog(parent_);
        if (dialog.exec() == QDialog::Accepted)
            index = dialog.comIndex();
    });
    return index;
}

} // namespace pb

namespace pb {

std::optional<int> DialogQuestions::askStartPage(int startValue) {
    // The optional keeps a cancelled dialog apart from page 0.
    std::optional<int> page;
    RunOnThreadOf(parent_, [&] {
        StartAddressDialog dialog(startValue, parent_);
        if (dialog.exec() == QDialog::Accepted)
            page = dialog.pageId();
    });
    return page;
}

void DialogQuestions::showNotepad(NotepadDialog &dialog) {
    // The result of exec is dropped; the dialog belongs to the caller, who can read it afterwards.
    RunOnThreadOf(parent_, [&] { dialog.exec(); });
}

} // namespace pb

namespace pb {

std::optional<ConnectRequest> DialogQuestions::askConnect(const QList<FoundModule> &modules,
                                                          const ConnectRequest &start) {
    std::optional<ConnectRequest> chosen;
    RunOnThreadOf(parent_, [&] {
        ConnectDialog dialog(modules, start, parent_);
        if (watcher_ != nullptr)
            QObject::connect(watcher_, &ModuleListWatcher::modulesChanged, &dialog,
                             &ConnectDialog::setModules);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.request();
    });
    return chosen;
}

} // namespace pb
