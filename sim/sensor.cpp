/*
 * Plays the part of the fingerprint sensor: it keeps track of which finger lies on it and produces
 * an image when asked. Images come from a loaded folder or, without one, are rendered from a
 * finger and press number. A finger is placed and lifted by calls, or in auto mode lands by itself
 * after a few empty answers and lifts after a capture. Storing a template moves auto mode on to
 * the next finger.
 */
#include "sensor.h"

#include <algorithm>
#include <dirent.h>

namespace vmodule {

namespace {
// Auto mode: a finger lands after this many "no finger" answers or this long after the first.
constexpr int kAutoEmptyAnswers = 2;
// Measured from the first empty answer of a round, so a host that asks slowly does not wait for
// the full count.
constexpr auto kAutoLandDelay = std::chrono::milliseconds(300);
constexpr size_t kMaxImages = 1000;
} // namespace

// Returns an empty string on success, otherwise the reason for the failure.
std::string Sensor::LoadImages(const std::string &folder) {
    DIR *dir = opendir(folder.c_str());
    if (!dir)
        return "cannot open the image folder " + folder;
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && (name.ends_with(".bmp") || name.ends_with(".BMP")))
            names.push_back(name);
    }
    closedir(dir);
    // readdir gives no fixed order; sorting makes the same press number pick the same file on each
    // run.
    std::sort(names.begin(), names.end());
    if (names.empty())
        return "no .bmp files in " + folder;
    if (names.size() > kMaxImages)
        return "more than " + std::to_string(kMaxImages) + " images in " + folder;
    images_.clear();
    for (const std::string &name : names) {
        images_.emplace_back();
        if (!fingers::LoadBmpImage(folder + "/" + name, images_.back()))
            return folder + "/" + name + " is not a 256 x 288 8-bit grey BMP file";
    }
    return {};
}

void Sensor::Place(uint32_t finger, std::optional<uint32_t> press) {
    finger_ = finger;
    press_ = press;
}

void Sensor::Lift() {
    finger_.reset();
    press_.reset();
}

// Switching on starts with no finger and a new count. Switching off leaves a finger that is
// already there.
void Sensor::SetAuto(bool on) {
    auto_ = on;
    empty_answers_ = 0;
    if (on)
        Lift();
}

void Sensor::Render(fingers::Image &image) {
    // A fixed press repeats the same image; without one, each call uses up the next number.
    uint32_t press = press_ ? *press_ : next_press_++;
    if (!images_.empty())
        image = images_[(press - 1) % images_.size()];
    else
        image = fingers::RenderPress(*finger_, press);
}

bool Sensor::Capture(Clock::time_point now, fingers::Image &image) {
    if (auto_ && !finger_) {
        if (empty_answers_ == 0)
            first_ask_ = now;
        // Calls one and two answer "no finger" and the third captures, unless 300 ms have passed
        // since the first, in which case the finger lands sooner.
        if (empty_answers_ >= kAutoEmptyAnswers || now - first_ask_ >= kAutoLandDelay) {
            finger_ = auto_finger_;
        } else {
            ++empty_answers_;
            return false;
        }
    }
    if (!finger_)
        return false;
    // A local image, so the caller's image is untouched when no finger is found in it.
    fingers::Image taken;
    Render(taken);
    if (auto_) {
        // The finger lifts after each capture, so "lift your finger" loops end.
        finger_.reset();
        empty_answers_ = 0;
    }
    if (!fingers::HasFinger(taken))
        return false;
    image = taken;
    return true;
}

// Takes a further image even if auto mode has just lifted the finger: the auto finger is put back
// for one rendering and removed again. Unlike Capture, it does not test for a finger.
void Sensor::CaptureAgain(fingers::Image &image) {
    bool lifted = !finger_;
    if (lifted)
        finger_ = auto_finger_;
    Render(image);
    if (lifted)
        finger_.reset();
}

void Sensor::TemplateStored() {
    if (auto_)
        ++auto_finger_;
}

std::string Sensor::Describe() const {
    std::string out = "finger=" + (finger_ ? std::to_string(*finger_) : std::string("none"));
    out += " press=" + (press_ ? std::to_string(*press_) : std::string("auto"));
    out += std::string(" auto=") + (auto_ ? "on" : "off");
    if (auto_)
        out += " auto_finger=" + std::to_string(auto_finger_);
    return out;
}

} // namespace vmodule
