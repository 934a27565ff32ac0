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
    using Value = std::variant<long long, bool, std::string, std::vector<long long>>;

    explicit Report(std::string command) : command_(std::move(command)) {}

    // A JSON field; the text output does not show it (commands add lines for people).
    void Field(std::string key, Value value);
    // A line of the human output.
    void Line(std::string text);

    // Marks the command failed. code is the library or module result code when there is one.
    void Fail(int exitStatus, std::string message);
    // exitStatus 0 takes the status that carries code (ExitForResult).
    void FailWithCode(int code, std::string message, int exitStatus = 0);

    int exitStatus() const { return exit_; }
    bool failed() const { return exit_ != 0; }

    std::string Json() const;
    // Text for standard output, and for standard error (empty on success).
    std::string Text() const;
    std::string ErrorText() const;

  private:
    std::string command_;
    std::vector<std::pair<std::string, Value>> fields_;
    std::vector<std::string> lines_;
    int exit_ = 0;
    bool hasCode_ = false;
    int code_ = 0;
    std::string error_;
};

// JSON string literal of text; bytes that are not valid UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

// A progress line on standard error, for long transfers.
void Progress(const std::string &text);

} // namespace cli
