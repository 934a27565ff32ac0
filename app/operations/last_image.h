// The most recently uploaded or loaded fingerprint image (the session's LastImage), shared by
// the capture workers and the dialog's "Save Image"; every access is serialized, so a save sees
// a whole image.
#pragma once

#include "../shell/image_flip.h"
#include "image_layout.h"

#include <array>
#include <mutex>

class ImageStore {
  public:
    using Image = std::array<unsigned char, kImageBytes>;

    // Replaces the image, kept in the layout the library handed it over in; a length below 0
    // keeps the stored length.
    void store(const unsigned char *image, int length, pb::ImageLayout layout);
    Image copy() const;
    int length() const;
    pb::ImageLayout layout() const;
    // The picture the right way up: 256 x 288 grey bytes, top row first, whatever the layout.
    Image upright() const;

  private:
    mutable std::mutex mutex_;
    Image image_{}; // all black at program start
    int length_ = 0;
    pb::ImageLayout layout_ = pb::ImageLayout::Full;
};
