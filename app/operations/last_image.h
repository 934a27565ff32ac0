// The most recently uploaded or loaded fingerprint image, shared by the capture workers and the
// dialog's "Save Image"; every access is serialized, so a save sees a whole image.
#pragma once

#include "../shell/image_flip.h"

#include <array>
#include <functional>
#include <mutex>

class ImageStore {
  public:
    using Image = std::array<unsigned char, kImageBytes>;

    // Replaces the image; a length below 0 keeps the stored length.
    void store(const unsigned char *image, int length);
    Image copy() const;
    int length() const;
    // Runs work on the stored image and length under the lock (to fill them from a file).
    void update(const std::function<void(Image &image, int &length)> &work);

  private:
    mutable std::mutex mutex_;
    Image image_{}; // all black at program start
    int length_ = 0;
};

extern ImageStore LastImage;
