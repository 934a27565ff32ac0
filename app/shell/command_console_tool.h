// The command console of the bench: its window, made when first shown, and the console's view of
// the session (the selected module, held for one exchange at a time).
#pragma once

#include <QPointer>
#include <memory>

class QWidget;

namespace pb {

class BenchSession;
class Questions;

namespace console {
class CommandConsoleWindow;
class ConsoleModule;
} // namespace console

class CommandConsoleTool {
  public:
    CommandConsoleTool(BenchSession &session, Questions &questions, QWidget &owner);
    // Stops a run and waits for it.
    ~CommandConsoleTool();

    console::CommandConsoleWindow *Show();
    // A console in the language just chosen; one in the middle of a run stays as it is.
    void Renew();

  private:
    Questions &questions_;
    QWidget &owner_;
    std::unique_ptr<console::ConsoleModule> module_;
    QPointer<console::CommandConsoleWindow> window_;
};

} // namespace pb
