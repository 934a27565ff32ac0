/*
 * Passes both helpers on to the fingers library, so tests that call them need only this small
 * header and std::string.
 */
#include "sample_folder_maker.h"

#include "fingers.h"
#include "sample_folder.h"

namespace samples {

bool MakeSampleFolder(const std::string &folder, int fingers, int samplesPerFinger) {
    return fingers::WriteSampleFolder(folder, fingers, samplesPerFinger);
}

bool WriteEmptySensorImage(const std::string &path) {
    return fingers::SaveBmpImage(path, fingers::EmptySensor(1));
}

} // namespace samples
