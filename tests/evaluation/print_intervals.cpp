// Prints the 95 % interval of each "errors/trials" argument as "errors trials low high method",
// for test_intervals.py to compare with binomial sums of its own.
#include "evaluation/proportion_interval.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    using namespace benchcore::evaluation;
    for (int i = 1; i < argc; ++i) {
        unsigned long long k = 0, n = 0;
        if (std::sscanf(argv[i], "%llu/%llu", &k, &n) != 2)
            return 2;
        const Interval interval = ProportionInterval(k, n);
        std::printf("%llu %llu %.17g %.17g %s\n", k, n, interval.low, interval.high,
                    MethodName(interval.method));
    }
    return 0;
}
