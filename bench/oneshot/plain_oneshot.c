/* plain_oneshot: the peer of printbench-cli's one-shot commands in the benchmark. A plain C
 * program on the same library that does what the command does and sends the same frames:
 *   plain_oneshot version   prints the library's version (no module)
 *   plain_oneshot ports     looks at the serial devices and COM paths, counts USB and UDisk
 *                           modules
 *   plain_oneshot count     opens USB module 0, checks the password, reads the template count
 */
#include <VantorAPIEx.h>

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

enum { kComPorts = 16, kFactoryBaudMultiple = 6, kPacketCode128 = 2 };
static const unsigned int kAnyAddress = 0xFFFFFFFFu;
/* The factory password 5A3C9E71 as the host sends it, least significant byte first. */
static const unsigned char kFactoryPassword[4] = {0x71, 0x9E, 0x3C, 0x5A};

static int Ports(void) {
    DIR *dev = opendir("/dev");
    struct dirent *entry;
    while (dev != NULL && (entry = readdir(dev)) != NULL)
        if (strncmp(entry->d_name, "ttyUSB", 6) == 0 || strncmp(entry->d_name, "ttyACM", 6) == 0)
            printf("serial  /dev/%s\n", entry->d_name);
    if (dev != NULL)
        closedir(dev);
    for (int com = 1; com <= kComPorts; ++com) {
        char name[32], path[64];
        snprintf(name, sizeof name, "VANTOR_COM%d", com);
        const char *given = getenv(name);
        if (given != NULL && given[0] != '\0')
            snprintf(path, sizeof path, "%s", given);
        else
            snprintf(path, sizeof path, "/dev/ttyUSB%d", com - 1);
        struct stat info;
        if (stat(path, &info) == 0 && S_ISCHR(info.st_mode))
            printf("COM%d  %s\n", com, path);
    }
    int usb = 0, udisk = 0;
    PSGetUSBDevNum(&usb);
    PSGetUDiskNum(&udisk);
    printf("USB modules: %d\nUDisk modules: %d\n", usb, udisk);
    return 0;
}

static int Count(void) {
    int modules = 0;
    if (PSGetUSBDevNum(&modules) != 0 || modules < 1) {
        fprintf(stderr, "plain_oneshot: no USB module\n");
        return 1;
    }
    DeviceHandle handle = NULL;
    if (PSOpenDeviceEx(&handle, PS_DEVICE_USB, 1, kFactoryBaudMultiple, kPacketCode128, 0) != 0) {
        fprintf(stderr, "plain_oneshot: cannot open USB module 0\n");
        return 1;
    }
    int count = 0;
    const int result = PSVfyPwd(handle, kAnyAddress, kFactoryPassword) == 0
                           ? PSTemplateNum(handle, kAnyAddress, &count)
                           : -1;
    PSCloseDeviceEx(handle);
    if (result != 0) {
        fprintf(stderr, "plain_oneshot: the module did not answer (%d)\n", result);
        return 1;
    }
    printf("templates: %d\n", count);
    return 0;
}

int main(int argc, char **argv) {
    const char *mode = argc == 2 ? argv[1] : "";
    if (strcmp(mode, "version") == 0) {
        printf("plain_oneshot %s\n", PS_VERSION);
        return 0;
    }
    if (strcmp(mode, "ports") == 0)
        return Ports();
    if (strcmp(mode, "count") == 0)
        return Count();
    fprintf(stderr, "usage: plain_oneshot version|ports|count\n");
    return 2;
}
