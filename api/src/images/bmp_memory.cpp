// PSFingerData2BMPData: the BMP of an image in a caller's buffer.
#include "images/bmp_format.h"
#include "images/image_results.h"

#include <VantorAPIEx.h>

int PSFingerData2BMPData(const unsigned char *image, unsigned char *bmp, int *length) {
    using namespace vantor;
    if (image == nullptr || bmp == nullptr) {
        // A size query: tell the caller how large a buffer to provide.
        if (length != nullptr)
            *length = kBmpBufferBytes;
        return kImageOk;
    }
    BuildBmp(image, bmp);
    return kImageOk;
}
