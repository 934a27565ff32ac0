// Deterministic pseudo-random numbers: the same inputs give the same values on every run.
#pragma once

#include <cstdint>

namespace fingers {

inline uint64_t Mix64(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A small stream generator seeded from any number of keys.
class Random {
  public:
    explicit Random(uint64_t a, uint64_t b = 0, uint64_t c = 0)
        : state_(Mix64(Mix64(Mix64(a) ^ b) ^ c)) {}
    uint64_t Next() { return Mix64(state_ += 0x9E3779B97F4A7C15ull); }
    // Uniform in [0, 1).
    double Unit() { return double(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    // Roughly normal, mean 0 and deviation 1 (sum of four uniforms).
    double Normalish() { return (Unit() + Unit() + Unit() + Unit() - 2.0) * 1.7320508; }

  private:
    uint64_t state_;
};

} // namespace fingers
