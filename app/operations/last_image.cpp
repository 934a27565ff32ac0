#include "last_image.h"

#include <algorithm>

ImageStore LastImage;

void ImageStore::store(const unsigned char *image, int length) {
    std::lock_guard lock(mutex_);
    std::copy(image, image + kImageBytes, image_.begin());
    if (length >= 0)
        length_ = length;
}

ImageStore::Image ImageStore::copy() const {
    std::lock_guard lock(mutex_);
    return image_;
}

int ImageStore::length() const {
    std::lock_guard lock(mutex_);
    return length_;
}

void ImageStore::update(const std::function<void(Image &, int &)> &work) {
    std::lock_guard lock(mutex_);
    work(image_, length_);
}
