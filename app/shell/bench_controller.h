// The main dialog's message map: which operation each button, box and key runs, and the context
// (display, session, questions, the options read at the click) every operation gets.
#pragma once

#include "../session/operation_context.h"
#include "connect_request.h"

#include <QObject>
#include <memory>

class CPrintBenchDlg;

namespace pb {

class BenchSession;
class KeyFilter;
class ModuleOpening;
class Questions;

class BenchController : public QObject {
    Q_OBJECT
  public:
    BenchController(CPrintBenchDlg &dialog, BenchSession &session, Questions &questions);
    ~BenchController() override;

    // Connects every button and box of the dialog to its handler.
    void ConnectHandlers();
    // The keyboard functions: keys meant for the dialog go to HandleKey first.
    void InstallKeys();
    // Handles one key press; true when the key is consumed.
    bool HandleKey(int key, Qt::KeyboardModifiers modifiers);
    // The boxes read now, and the context of an operation started now.
    OperationContext Context();

    // ---- opened devices ----
    void OnOpenDevice();
    // Opens the module chosen in the Connect dialog, or (null) the one Open Device finds.
    bool OpenModule(const ConnectRequest *chosen);
    void OnConnect();
    void OnCloseDevice();
    void SelectedDeviceChanged();

    // ---- module settings, language, Cancel ----
    void OnBaudSettingChanged();
    void OnPacketSizeChanged();
    void OnSecurityLevelChanged();
    void OnSensorTypeChanged();
    void OnLanguageChanged();
    void OnCancel();

  private:
    void OnModuleSettingChanged(int boxId, int reg);
    // A notice of a keyboard function in a message box.
    void Notice(const QString &text);
    // Closes the module listed under name and drops it from the box; false when none is.
    bool CloseDeviceByName(const QString &name);

    CPrintBenchDlg &dialog_;
    BenchSession &session_;
    Questions &questions_;
    KeyFilter *keyFilter_ = nullptr;
    // Finding and opening modules away from the dialog's thread (made with the handlers).
    std::unique_ptr<ModuleOpening> opening_;
};

} // namespace pb
