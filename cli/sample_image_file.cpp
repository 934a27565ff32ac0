#include "sample_image_file.h"

#include <VantorAPIEx.h>

namespace cli {

// The library writes an image file as a new file beside it, synced, renamed over the name,
// and the folder synced. A rename of its own after that (the collect command once wrote
// "NAME.new" and renamed it) would be left unsynced: the last sample reported written went
// missing at a power cut.
int WriteSampleImage(const unsigned char *image, const std::string &path) {
    return PSImgData2BMP(image, path.c_str());
}

} // namespace cli
