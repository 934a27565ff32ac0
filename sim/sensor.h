// The sensor: a finger placed and lifted by the control socket, or by the auto mode for demos,
// and the press images that a capture takes (rendered by the finger engine or read from files).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fingers.h"

namespace vmodule {

using Clock = std::chrono::steady_clock;

class Sensor {
  public:
    // Sensor images from a folder: press n is the n-th BMP file in name order (wrapping).
    // Returns an empty string on success, else what is wrong.
    std::string LoadImages(const std::string &folder);

    void Place(uint32_t finger, std::optional<uint32_t> press);
    void Lift();
    void SetAuto(bool on);
    bool Auto() const { return auto_; }

    // One capture attempt: true and the image when a finger lies on the sensor.
    bool Capture(Clock::time_point now, fingers::Image &image);
    // A second press of the same finger for a whole enrollment sequence in one command.
    void CaptureAgain(fingers::Image &image);
    // A template was stored: auto mode moves on to the next finger.
    void TemplateStored();

    // "finger=3 press=auto auto=off"
    std::string Describe() const;

  private:
    void Render(fingers::Image &image);

    std::optional<uint32_t> finger_; // on the sensor now
    std::optional<uint32_t> press_;  // fixed press number, else a new one per capture
    uint32_t next_press_ = 1;
    bool auto_ = false;
    uint32_t auto_finger_ = 1;
    int empty_answers_ = 0; // auto mode: "no finger" answers since the last lift
    Clock::time_point first_ask_{};
    std::vector<fingers::Image> images_;
};

} // namespace vmodule
