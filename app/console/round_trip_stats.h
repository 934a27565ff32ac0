// The figures of a repeated command: how many answers passed, failed or never came, and the
// distribution of the round trips (minimum, median, 95th percentile, maximum, histogram).
#pragma once

#include <vector>

namespace pb::console {

// How one exchange ended, as the counters count it.
enum class Verdict {
    Pass,   // the answer came with the code that passes
    Fail,   // an answer with another code, a packet that is no answer, or a send that failed
    Timeout // no valid answer within the time limit
};

// The verdict of a library result: the pass code passes, -2 (no valid answer in time) is a
// timeout, anything else fails.
Verdict VerdictOf(int result, int passCode);

class RoundTripStats {
  public:
    void Add(Verdict verdict, double milliseconds);
    void Clear() { *this = RoundTripStats(); }

    int sent() const { return passed_ + failed_ + timedOut_; }
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    int timedOut() const { return timedOut_; }

    // Round trips of the answers that came (passed or failed); timeouts measure the time limit,
    // not the module, and stay out. All zero while there are none.
    double minimum() const;
    double median() const;
    double percentile95() const;
    double maximum() const;
    // Counts of round trips in `bins` equal ranges from the minimum to the maximum.
    std::vector<int> Histogram(int bins) const;

  private:
    // The value at fraction q (0..1) of the sorted round trips, nearest rank.
    double Quantile(double q) const;

    int passed_ = 0, failed_ = 0, timedOut_ = 0;
    std::vector<double> roundTrips_;
    mutable std::vector<double> sorted_;
    mutable bool sortedValid_ = true;
};

} // namespace pb::console
