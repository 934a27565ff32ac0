// A private Xvfb X server for a test: started on a free display, stopped with the object.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace image_tests {

class XvfbServer {
  public:
    // Path of the Xvfb program on PATH, or "" when it is not installed.
    static std::string Program();

    // Starts Xvfb with one screen of the given depth; nullptr (and *why) when it did not come up
    // within 30 s.
    static std::unique_ptr<XvfbServer> Start(int depth, std::string *why);

    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // The display name, for example ":5".
    const std::string &display() const { return display_; }
    // Stops the server now and waits for it to end.
    void stop();

  private:
    XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
    pid_t pid_;
    std::string display_;
};

} // namespace image_tests
