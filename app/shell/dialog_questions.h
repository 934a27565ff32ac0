// The questions as real modal dialogs on the main dialog's thread.
#pragma once

#include "questions.h"

#include <QWidget>

namespace pb {

class DialogQuestions : public Questions {
  public:
    explicit DialogQuestions(QWidget *parent) : parent_(parent) {}

    void message(const QString &text, const QString &title, MessageIcon icon) override;
    bool yesNo(const QString &text, const QString &title) override;
    QString openFile(const QString &title, const QString &filter) override;
    QString saveFile(const QString &title, const QString &filter,
                     const QString &suggestedName) override;
    QString chooseFolder(const QString &title) override;
    int selectComPort() override;
    std::optional<int> askStartPage(int startValue) override;
    void showNotepad(NotepadDialog &dialog) override;
    std::optional<ConnectRequest> askConnect(const QList<FoundModule> &modules,
                                             const ConnectRequest &start) override;
    void followModules(ModuleListWatcher *watcher) override { watcher_ = watcher; }

  private:
    QWidget *parent_;
    ModuleListWatcher *watcher_ = nullptr;
};

} // namespace pb
