// Every modal question the program asks goes through this interface, so that tests can answer
// them by script and workers can ask them from their own thread.
#pragma once

#include "connect_request.h"

#include <QList>
#include <QString>
#include <optional>

namespace pb {

class ModuleListWatcher;
class NotepadDialog;

enum class MessageIcon { None, Warning, Exclamation, Information };

class Questions {
  public:
    virtual ~Questions() = default;

    // A message box with one OK button.
    virtual void message(const QString &text, const QString &title, MessageIcon icon) = 0;
    // A Yes/No question; true for Yes.
    virtual bool yesNo(const QString &text, const QString &title) = 0;
    // File choosers; an empty result means the operator cancelled.
    virtual QString openFile(const QString &title, const QString &filter) = 0;
    virtual QString saveFile(const QString &title, const QString &filter,
                             const QString &suggestedName) = 0;
    virtual QString chooseFolder(const QString &title) = 0;
    // The serial-port choice of Open Device: the COM index 0..15, or -1 when cancelled.
    virtual int selectComPort() = 0;
    // The page id at which storing starts, offered with startValue: 0..99999, or nothing when
    // cancelled.
    virtual std::optional<int> askStartPage(int startValue) = 0;
    // Runs the notepad dialog until the operator closes it.
    virtual void showNotepad(NotepadDialog &dialog) = 0;
    // The Connect dialog: the module to open with its address and password, or nothing when
    // cancelled. start holds the address, password and remember choice offered.
    virtual std::optional<ConnectRequest> askConnect(const QList<FoundModule> &modules,
                                                     const ConnectRequest &start) {
        (void)modules;
        (void)start;
        return std::nullopt;
    }
    // Where the next askConnect gets a new module list while it is shown (modules plugged in
    // or out); null = the list stays as offered.
    virtual void followModules(ModuleListWatcher *watcher) { (void)watcher; }
};

} // namespace pb
