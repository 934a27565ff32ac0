/* The C side of the Python benchmark: the mean wall time of three calls made straight from C,
 * on the first virtual USB module (VANTOR_VIRTUAL_USB), printed one "name nanoseconds" a line.
 *   python_bench_c CALLS_WITHOUT_LINK ROUND_TRIPS IMAGE_UPLOADS
 */
#include <VantorAPIEx.h>

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kImageBytes = 73728, kPacketCode = 2 };
static const unsigned kAddress = 0xFFFFFFFFu;
static unsigned char image[kImageBytes];

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

static int Fail(const char *call, int code) {
    fprintf(stderr, "%s: %d %s\n", call, code, PSErr2Str(code));
    return 1;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: python_bench_c CALLS_WITHOUT_LINK ROUND_TRIPS IMAGE_UPLOADS\n");
        return 2;
    }
    const long calls = atol(argv[1]), trips = atol(argv[2]), uploads = atol(argv[3]);
    DeviceHandle h = NULL;
    int r = PSOpenDeviceEx(&h, PS_DEVICE_USB, 0, 0, kPacketCode, 0);
    if (r != 0)
        return Fail("PSOpenDeviceEx", r);

    int length = 0;
    double start = Now();
    for (long i = 0; i < calls; ++i)
        if ((r = PSGetCharLen(&length)) != 0)
            return Fail("PSGetCharLen", r);
    printf("PSGetCharLen %.1f\n", (Now() - start) / (double)calls);

    int count = 0;
    start = Now();
    for (long i = 0; i < trips; ++i)
        if ((r = PSTemplateNum(h, kAddress, &count)) != 0)
            return Fail("PSTemplateNum", r);
    printf("PSTemplateNum %.1f\n", (Now() - start) / (double)trips);

    start = Now();
    for (long i = 0; i < uploads; ++i)
        if ((r = PSUpImage(h, kAddress, image, &length)) != 0)
            return Fail("PSUpImage", r);
    printf("PSUpImage %.1f\n", (Now() - start) / (double)uploads);
    return PSCloseDeviceEx(h);
}
