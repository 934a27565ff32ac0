// The main dialog's message map: which operation each button and box runs, and the context
// (display, session, questions, the options read at the click) every operation gets.
#pragma once

#include "../session/operation_context.h"
#include "connect_request.h"

#include <QObject>

class CPrintBenchDlg;

namespace pb {

class BenchSession;
class Questions;

class BenchController : public QObject {
    Q_OBJECT
  public:
    BenchController(CPrintBenchDlg &dialog, BenchSession &session, Questions &questions);

    // Connects every button and box of the dialog to its handler.
    void ConnectHandlers();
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
    // Closes the module listed under name and drops it from the box; false when none is.
    bool CloseDeviceByName(const QString &name);

    CPrintBenchDlg &dialog_;
    BenchSession &session_;
    Questions &questions_;
};

} // namespace pb
