// Shared pieces of the PrintBench tests: scripted answers to the modal questions, a private
// program folder and user folders per test, a virtual module process, and box selection as an
// operator makes it.
#pragma once

#include "session/bench_session.h"
#include "session/operation_context.h"
#include "shell/bench_controller.h"
#include "shell/operation_frame.h"
#include "shell/print_bench_dlg.h"
#include "shell/questions.h"
#include "tools/notepad_dialog.h"
#include "tools/sample_capture_dialog.h"

#include <QComboBox>
#include <QLocalSocket>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

namespace pbtest {

struct AskedMessage {
    QString text;
    QString title;
    pb::MessageIcon icon;
};

class ScriptedQuestions : public pb::Questions {
  public:
    void message(const QString &text, const QString &title, pb::MessageIcon icon) override {
        messages.push_back({text, title, icon});
    }
    bool yesNo(const QString &text, const QString &) override {
        questions << text;
        return yesAnswer;
    }
    QString openFile(const QString &, const QString &) override { return nextPath(); }
    QString saveFile(const QString &, const QString &, const QString &) override {
        return nextPath();
    }
    QString chooseFolder(const QString &) override { return nextPath(); }
    int selectComPort() override {
        ++comQuestions;
        if (comAnswers.empty())
            return -1;
        const int answer = comAnswers.front();
        comAnswers.pop_front();
        return answer;
    }
    std::optional<int> askStartPage(int startValue) override {
        offeredPages.push_back(startValue);
        if (pageAnswers.empty())
            return std::nullopt;
        const std::optional<int> answer = pageAnswers.front();
        pageAnswers.pop_front();
        return answer;
    }
    void showNotepad(pb::NotepadDialog &dialog) override {
        if (notepadScript)
            notepadScript(dialog);
    }
    std::optional<pb::ConnectRequest> askConnect(const QList<pb::FoundModule> &modules,
                                                 const pb::ConnectRequest &start) override {
        offeredModules = modules;
        offeredConnect = start;
        if (!connectScript)
            return std::nullopt;
        return connectScript(modules, start);
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (const AskedMessage &m : messages)
            texts << m.text;
        return texts;
    }

    std::vector<AskedMessage> messages;
    QStringList questions;
    bool yesAnswer = false;
    std::deque<int> comAnswers; // COM indices to answer, -1 = Cancel
    std::deque<QString> paths;
    int comQuestions = 0;
    std::deque<std::optional<int>> pageAnswers; // start pages to answer, nullopt = Cancel
    std::vector<int> offeredPages;
    std::function<void(pb::NotepadDialog &)> notepadScript; // none: closed at once
    // Answers the Connect dialog; none: cancelled.
    std::function<std::optional<pb::ConnectRequest>(const QList<pb::FoundModule> &,
                                                    const pb::ConnectRequest &)>
        connectScript;
    QList<pb::FoundModule> offeredModules;
    pb::ConnectRequest offeredConnect;

  private:
    QString nextPath() {
        if (paths.empty())
            return {};
        QString path = paths.front();
        paths.pop_front();
        return path;
    }
};

// A program folder, cache, config, data and state folders of its own, the temporary folder as the
// current directory, and no module links configured.
class Sandbox {
  public:
    Sandbox();
    ~Sandbox();
    QString programFolder() const { return dir_.path() + "/program"; }
    QString stateFolder() const { return dir_.path() + "/state/PrintBench"; }
    QString cacheFolder() const { return dir_.path() + "/cache/PrintBench"; }
    QString configFolder() const { return dir_.path() + "/config/PrintBench"; }
    QString dataFolder() const { return dir_.path() + "/data/PrintBench"; }
    QString path(const QString &name) const { return dir_.path() + "/" + name; }
    void writeIni(const QByteArray &content) const;
    QByteArray readIni() const;

  private:
    QTemporaryDir dir_;
    QString previousDirectory_;
};

// The main dialog with scripted questions; questions() gives access to them.
struct DialogUnderTest {
    DialogUnderTest();
    ScriptedQuestions *questions;
    std::unique_ptr<CPrintBenchDlg> dialog;
    CPrintBenchDlg *operator->() const { return dialog.get(); }
};

// The context of an operation started now, as the controller builds it at a click (valid until
// the next call).
pb::OperationContext &ContextOf(CPrintBenchDlg &dialog);
// Selects an item as the operator does (the handler of the box runs).
void Choose(CPrintBenchDlg &dialog, int boxId, int index);
// Stores a template of the finger on the sensor at each page, straight through the library
// (the module places its automatic finger after a few empty captures). False when any failed.
bool StoreFingerTemplates(CPrintBenchDlg &dialog, const QList<int> &pages);
// Clicks a button of the dialog by id.
void Click(CPrintBenchDlg &dialog, int id);
// Opens the virtual module whose links are in folder by Open Device: over its USB socket
// (usb.sock), or with serial as COM1 (com), the COM question answered by script.
void OpenFolderModule(DialogUnderTest &ui, const QString &folder, bool serial);
// Starts a module of the given capacity on the USB socket folder/usb.sock, fingers placed
// automatically. False with the reason in module.error() when it does not start.
class VirtualModule;
bool StartAutoUsbModule(VirtualModule &module, const QString &folder, int capacity);
// The page ids shown in the template list, top row first.
QStringList Rows(DialogUnderTest &ui);
// The module's template count, asked on the dialog's thread; -1 when the link fails.
int ModuleTemplateCount(DialogUnderTest &ui);
// The texts of today's operation log entries, in order.
QStringList LogTexts();

// The sample collection dialog that is modal now (the button opened it), or null.
pb::SampleCaptureDialog *ActiveSampleDialog();
// Fills in the dialog's samples per finger, folder and first number, and starts collecting.
void StartCollecting(pb::SampleCaptureDialog &dialog, int samplesPerFinger, const QString &folder,
                     const QString &firstNumber);
// The number the dialog shows next, or "the operation did not finish" while it still collects;
// then stops the collection, waits for it and closes the dialog.
QString FinishCollecting(pb::SampleCaptureDialog &dialog);

// A virtual module process with its links in a folder of its own.
class VirtualModule {
  public:
    static bool available();
    // Starts vmodule with the given links (serial = pseudo-terminal symlink path, usb/udisk =
    // socket paths) and extra options. False with the reason in error() when it does not start.
    bool start(const QString &folder, const QStringList &arguments);
    void stop();
    ~VirtualModule() { stop(); }
    // Sends one control line and returns its reply line.
    QString control(const QString &line);
    QString error() const { return error_; }
    QString controlPath() const { return folder_ + "/ctl.sock"; }

  private:
    QProcess process_;
    QString folder_;
    QString error_;
};

} // namespace pbtest

// Skips a test that needs the virtual module when this tree did not build it.
#define REQUIRE_VMODULE()                                                                          \
    if (!pbtest::VirtualModule::available())                                                       \
    QSKIP("the vmodule target was not built in this tree")
