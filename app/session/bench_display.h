// What operations, tools and the session see of the main dialog: its display operations, the
// template list and the window that modal tool dialogs belong to.
//
// Thread rule: every function here may be called from a worker; it then runs on the dialog's
// thread and returns when it has taken effect. The dialog's thread never waits for a worker at
// the same time (it keeps handling its events instead). templateList(), toolParent() and the
// template list's selection are for the dialog's thread only (or inside RunOnDisplayThread).
#pragma once

#include <QString>
#include <functional>

class QTableWidget;
class QWidget;

namespace pb {

class BenchDisplay {
  public:
    virtual ~BenchDisplay() = default;

    // Enables the operation buttons, the Cancel button and the device configuration.
    virtual void EnableControls(bool operations, bool cancel, bool configuration) = 0;
    // A result text in the info area in the success (blue) or failure (red) colour; logged.
    virtual void ShowInfo(const QString &text, bool success) = 0;
    // ShowInfo in the language of the texts shown.
    virtual void ShowMessage(const QString &chinese, const QString &english, bool success) = 0;
    // A passing status (what a long step is doing), drawn at once; not logged.
    virtual void ShowProgress(const QString &chinese, const QString &english) = 0;
    virtual void ShowLogo() = 0;
    // The temporary image file (empty path), or a picture of the program's own or a file.
    virtual void ShowImageFile(const QString &path) = 0;
    void ShowImageFile() { ShowImageFile(QString()); }
    // Save Image becomes available once an image was brought to the PC.
    virtual void EnableSaveImage() = 0;

    // Runs work on the dialog's thread and returns when it has run.
    virtual void RunOnDisplayThread(const std::function<void()> &work) = 0;
    // The template list (control 1038).
    virtual QTableWidget &templateList() = 0;
    // The parent of modal tool dialogs and of timers that belong to the display.
    virtual QWidget *toolParent() = 0;
    // The template list's selection as the last click left it: the page id and the row of the
    // selected template, -1 for none. The dialog's thread only.
    virtual int SelectedPageId() const = 0;
    virtual void SetSelectedPageId(int pageId) = 0;
    virtual int SelectedRowIndex() const = 0;
    virtual void SetSelectedRowIndex(int row) = 0;
};

} // namespace pb
