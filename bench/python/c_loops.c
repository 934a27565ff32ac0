/* The C side of the Python benchmark: loops of library calls made straight from C, loaded by
 * the benchmark into its own process so that both sides use the same open handle and run
 * side by side in time. Each loop stores its wall and CPU (this thread) nanoseconds per call.
 */
#include <VantorAPIEx.h>

#include <time.h>

#define PS_BENCH_API __attribute__((visibility("default")))

enum { kImageBytes = 73728 };
static unsigned char image[kImageBytes];

static double Clock(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1e9 + (double)t.tv_nsec;
}

typedef struct {
    double wall, cpu;
} Start;

static Start Begin(void) {
    Start s = {Clock(CLOCK_MONOTONIC), Clock(CLOCK_THREAD_CPUTIME_ID)};
    return s;
}

static void End(Start s, long times, double *wall, double *cpu) {
    *wall = (Clock(CLOCK_MONOTONIC) - s.wall) / (double)times;
    *cpu = (Clock(CLOCK_THREAD_CPUTIME_ID) - s.cpu) / (double)times;
}

PS_BENCH_API int LoopGetCharLen(long times, double *wall, double *cpu) {
    int length = 0, r = 0;
    Start s = Begin();
    for (long i = 0; i < times && r == 0; ++i)
        r = PSGetCharLen(&length);
    End(s, times, wall, cpu);
    return r;
}

PS_BENCH_API int LoopTemplateNum(DeviceHandle h, unsigned addr, long times, double *wall,
                                 double *cpu) {
    int count = 0, r = 0;
    Start s = Begin();
    for (long i = 0; i < times && r == 0; ++i)
        r = PSTemplateNum(h, addr, &count);
    End(s, times, wall, cpu);
    return r;
}

PS_BENCH_API int LoopUpImage(DeviceHandle h, unsigned addr, long times, double *wall, double *cpu) {
    int length = 0, r = 0;
    Start s = Begin();
    for (long i = 0; i < times && r == 0; ++i)
        r = PSUpImage(h, addr, image, &length);
    End(s, times, wall, cpu);
    return r;
}
