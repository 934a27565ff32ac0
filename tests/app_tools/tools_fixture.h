// Pieces the tool suites share: scripted answers that count their Yes answers and record the
// names offered for saving, and a virtual module opened in the main dialog.
#pragma once

#include "app_fixture.h"

#include <QStringList>
#include <memory>

namespace toolstest {

class ToolQuestions : public pbtest::ScriptedQuestions {
  public:
    // Yes for the first yesAnswers questions, No afterwards.
    bool yesNo(const QString &text, const QString &) override {
        questions << text;
        if (yesAnswers <= 0)
            return false;
        --yesAnswers;
        return true;
    }
    QString saveFile(const QString &title, const QString &filter,
                     const QString &suggestedName) override {
        suggestedNames << suggestedName;
        return ScriptedQuestions::saveFile(title, filter, suggestedName);
    }

    int yesAnswers = 0;
    QStringList suggestedNames;
};

// The main dialog with ToolQuestions.
struct ToolDialog {
    ToolDialog();
    ToolQuestions *questions;
    std::unique_ptr<CPrintBenchDlg> dialog;
    CPrintBenchDlg *operator->() const { return dialog.get(); }
};

// Starts a virtual module (serial: on a pseudo-terminal, else on a USB socket) in the sandbox
// with the extra options and opens it in the dialog. False with the reason in *error.
bool OpenModule(pbtest::Sandbox &sandbox, pbtest::VirtualModule &module, ToolDialog &ui,
                bool serial, QString *error, const QStringList &options = {});

// The library's text of a result code, as the program shows it.
QString LibraryText(int code);

} // namespace toolstest
