// Runs one library reader or writer of a user-named path, for the path-kind tests: the result
// code of PSDownCharFromFile, PSGetImgDataFromBMP, PSImgData2BMP or PSUpChar2File on the path, or
// of a command with the frame trace going to the path. The module is the first virtual USB module
// of the environment.
#include <VantorAPIEx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr,
                     "usage: path_probe downchar-file|bmp|bmp-write|upchar-file|trace PATH\n");
        return 2;
    }
    const char *reader = argv[1], *path = argv[2];
    if (std::strcmp(reader, "trace") == 0)
        setenv("VANTOR_TRACE", path, 1);
    DeviceHandle h = nullptr;
    if (PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 6, 2, 0) != 0) {
        std::fprintf(stderr, "path_probe: no virtual USB module\n");
        return 3;
    }
    const unsigned int address = 0xFFFFFFFF;
    int r = 0;
    if (std::strcmp(reader, "downchar-file") == 0) {
        r = PSDownCharFromFile(h, address, 1, path);
    } else if (std::strcmp(reader, "bmp") == 0) {
        std::vector<unsigned char> image(73728);
        int length = 0;
        r = PSGetImgDataFromBMP(h, path, image.data(), &length);
    } else if (std::strcmp(reader, "bmp-write") == 0) {
        std::vector<unsigned char> image(73728, 0x80);
        r = PSImgData2BMP(image.data(), path);
    } else if (std::strcmp(reader, "upchar-file") == 0) {
        // The finger on the sensor (placed by the test) into buffer 1, then to the file.
        r = PSGetImage(h, address);
        if (r == 0)
            r = PSGenChar(h, address, 1);
        if (r == 0)
            r = PSUpChar2File(h, address, 1, path);
    } else if (std::strcmp(reader, "trace") == 0) {
        int count = 0;
        r = PSTemplateNum(h, address, &count);
    } else {
        std::fprintf(stderr, "path_probe: unknown reader %s\n", reader);
        r = 99;
    }
    PSCloseDeviceEx(h);
    std::printf("%d\n", r);
    return 0;
}
