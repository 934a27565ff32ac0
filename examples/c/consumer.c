/* A program of someone who builds on the installed library: it opens the first USB module,
 * checks the module password (the right one and a wrong one) and prints the template count.
 * Exit 0 only when the right password is taken, the wrong one refused, and the count read. */
#include <VantorAPIEx.h>

#include <stdio.h>

int main(void) {
    static const unsigned char right[4] = {0x71, 0x9E, 0x3C, 0x5A};
    static const unsigned char wrong[4] = {0x00, 0x00, 0x00, 0x00};
    DeviceHandle handle = NULL;
    int modules = 0;
    int result;
    int count = -1;

    printf("library %s\n", PS_VERSION);
    if (PSGetUSBDevNum(&modules) != PS_OK || modules < 1) {
        printf("no USB module\n");
        return 1;
    }
    result = PSOpenDeviceEx(&handle, PS_DEVICE_USB, 0, 0, 2, 0);
    if (result != PS_OK) {
        printf("open: %d %s\n", result, PSErr2Str(result));
        return 1;
    }
    result = PSVfyPwd(handle, 0xFFFFFFFFu, right);
    printf("password check: %d %s\n", result, PSErr2Str(result));
    if (result == PS_OK) {
        result = PSVfyPwd(handle, 0xFFFFFFFFu, wrong);
        printf("wrong password: %d %s\n", result, PSErr2Str(result));
        if (result == PS_WRONG_PASSWORD)
            result = PSTemplateNum(handle, 0xFFFFFFFFu, &count);
        else
            result = -100;
    }
    if (result == PS_OK)
        printf("templates: %d\n", count);
    PSCloseDeviceEx(handle);
    return result == PS_OK ? 0 : 1;
}
