// Loading a BMP file into the module: the step that "Load Image" and "@ DownImage" share.
#pragma once

#include <QString>

namespace pb {

struct OperationContext;

class ModuleLink;

// Reads the image file at path through the library and downloads it into the module's image
// buffer, with the transfer's progress in the status text. The file is read into a buffer of its
// own first, so that a load that fails halfway leaves the last image as it was; once read, it
// becomes the last image in the layout the library handed it over in. Returns 0, or the
// library's code after its failure text was shown.
int LoadAndDownloadImage(OperationContext &context, ModuleLink &link, const QString &path);

} // namespace pb
