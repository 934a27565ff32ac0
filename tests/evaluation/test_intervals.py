"""The bench's Clopper-Pearson intervals against the definition, computed here with Python's
math alone: the low bound is the p at which P(X >= k) = 0.025, the high bound the p at which
P(X <= k) = 0.025, for X binomial(n, p); each found by halving on the binomial sum.

usage: test_intervals.py <print_intervals>
"""

import math
import subprocess
import sys
import unittest

PRINT = None
TAIL = 0.025


def binomial_cdf(k, n, p):
    """P(X <= k) summed in logarithms, so that large n neither overflows nor underflows."""
    if p <= 0:
        return 1.0
    if p >= 1:
        return 1.0 if k >= n else 0.0
    terms = [math.lgamma(n + 1) - math.lgamma(i + 1) - math.lgamma(n - i + 1)
             + i * math.log(p) + (n - i) * math.log1p(-p) for i in range(k + 1)]
    top = max(terms)
    return min(1.0, math.exp(top) * math.fsum(math.exp(t - top) for t in terms))


def solve(f, target, increasing):
    low, high = 0.0, 1.0
    for _ in range(200):
        middle = (low + high) / 2
        if (f(middle) < target) == increasing:
            low = middle
        else:
            high = middle
    return (low + high) / 2


def clopper_pearson(k, n):
    low = 0.0 if k == 0 else solve(lambda p: 1 - binomial_cdf(k - 1, n, p), TAIL, True)
    high = 1.0 if k == n else solve(lambda p: binomial_cdf(k, n, p), TAIL, False)
    return low, high


class ClopperPearson(unittest.TestCase):
    def test_against_binomial_sums(self):
        cases = [(1, 10), (2, 10), (5, 10), (9, 10), (3, 45), (9, 2800), (14, 2800), (21, 560),
                 (50, 4950), (7, 300), (250, 500), (1, 3000), (120, 100000)]
        out = subprocess.run([PRINT] + ["%d/%d" % c for c in cases], check=True,
                             capture_output=True, text=True).stdout.split("\n")
        for (k, n), line in zip(cases, out):
            fields = line.split()
            self.assertEqual((int(fields[0]), int(fields[1]), fields[4]),
                             (k, n, "clopper-pearson"))
            low, high = clopper_pearson(k, n)
            self.assertAlmostEqual(float(fields[2]), low, delta=1e-9 + 1e-7 * low, msg=(k, n))
            self.assertAlmostEqual(float(fields[3]), high, delta=1e-9 + 1e-7 * high, msg=(k, n))

    def test_no_error_is_the_rule_of_three(self):
        out = subprocess.run([PRINT, "0/45", "0/3000", "0/2"], check=True, capture_output=True,
                             text=True).stdout.split("\n")
        for line, n in zip(out, (45, 3000, 2)):
            fields = line.split()
            self.assertEqual(fields[4], "rule-of-three")
            self.assertEqual(float(fields[2]), 0.0)
            self.assertAlmostEqual(float(fields[3]), min(1.0, 3 / n), places=15)


if __name__ == "__main__":
    PRINT = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:])
