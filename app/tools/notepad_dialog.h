// The dialog that reads or writes the module's notepad, page by page.
#pragma once

#include "VantorAPIEx.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pb {

class Questions;

enum class NotepadMode { Read, Write };

class NotepadDialog : public QDialog {
    Q_OBJECT
  public:
    NotepadDialog(DeviceHandle handle, unsigned int address, NotepadMode mode, Questions &questions,
                  QWidget *parent = nullptr);

    // The result of the last read or write; -1 before any.
    int lastResult() const { return lastResult_; }
    // The action button: reads or writes the page of the page box.
    void runAction();
    void fillDemo();

    QLineEdit *pageBox() const { return page_; }
    QPlainTextEdit *contentBox() const { return content_; }

  private:
    void read(int page);
    void write(int page);
    void tell(const char *chinese, const char *english);

    DeviceHandle handle_;
    unsigned int address_;
    NotepadMode mode_;
    Questions &questions_;
    QLineEdit *page_;
    QPlainTextEdit *content_;
    int lastResult_ = -1;
};

} // namespace pb
