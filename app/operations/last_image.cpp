/*
 * Guards one image, its length and its layout with a single mutex; each call locks for itself, so
 * values from two separate reads may belong to different stores.
 */
#include "last_image.h"

#include <algorithm>

void ImageStore::store(const unsigned char *image, int length, pb::ImageLayout layout) {
    std::lock_guard lock(mutex_);
    std::copy(image, image + kImageBytes, image_.begin());
    if (length >= 0)
        length_ = length;
    layout_ = layout;
}

ImageStore::Image ImageStore::copy() const {
    std::lock_guard lock(mutex_);
    return image_;
}

int ImageStore::length() const {
    std::lock_guard lock(mutex_);
    return length_;
}

pb::ImageLayout ImageStore::layout() const {
    std::lock_guard lock(mutex_);
    return layout_;
}

ImageStore::Image ImageStore::upright() const {
    std::lock_guard lock(mutex_);
    Image picture{};
    // Converts under the lock, so the bytes match the layout they are read by.
    pb::ToUpright(image_.data(), layout_, picture.data());
    return picture;
}
