// What a command tells its caller: human lines on standard output (errors on standard error), or
// one JSON object on standard output with --json. Commands fill a Report; main prints it once.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cli {

class Report {
  public:
    // A list of objects whose fields are all texts (the station test's steps).
    using TextObjects = std::vector<std::vector<std::pair<std::string, std::string>>>;
    using Value = std::variant<long long, bool, std::string, std::vector<long long>,
                               std::vector<std::string>, double, TextObjects>;

    explicit Report(std::string command) : command_(std::move(command)) {}

    // A JSON field; the text output does not show it (commands add lines for people).
    void Field(std::string key, Value value);
    // A line of the human output.
    void Line(std::string text);

    // Marks the command failed. code is the library or module result code when there is one.
    void Fail(int exitStatus, std::string message);
    // exitStatus 0 takes the status that carries code (ExitForResult).
    void FailWithCode(int code, std::string message, int exitStatus = 0);

    // Called before a command that changes what the module keeps (a store, a notepad write, a
    // burn): from then on a failed link (no answer, a damaged one, a send that broke off)
    // leaves open whether the module carried the command out. Such a failure says so, and
    // the JSON gets "module_state": "unknown", so that nobody takes the change as not made.
    void ChangingModule() { changing_ = true; }

    // The command writes its data to standard output: its lines go to standard error.
    void MarkDataOnStandardOutput() { dataOnStdout_ = true; }
    bool dataOnStandardOutput() const { return dataOnStdout_; }

    int exitStatus() const { return exit_; }
    const std::string &error() const { return error_; }
    bool failed() const { return exit_ != 0; }

    const std::vector<std::pair<std::string, Value>> &fields() const { return fields_; }

    std::string Json() const;
    // Text for standard output, and for standard error (empty on success).
    std::string Text() const;
    std::string ErrorText() const;

  private:
    std::string command_;
    std::vector<std::pair<std::string, Value>> fields_;
    std::vector<std::string> lines_;
    int exit_ = 0;
    bool dataOnStdout_ = false;
    bool hasCode_ = false;
    bool changing_ = false;
    int code_ = 0;
    std::string error_;
};

// JSON string literal of text; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// A line for the person at the bench on standard error: a prompt ("Please put your finger on
// the sensor") or a warning. Unlike progress it is written to pipes and logs too.
void Notice(const std::string &text);
// A warning: "printbench-cli: warning: <text>".
void Warn(const std::string &text);

} // namespace cli
