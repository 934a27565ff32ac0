"""Error rates from a report's scores.csv, computed apart from the bench's own code, from the
definitions of the fingerprint verification competitions: every whole threshold from the lowest
score to one past the highest is tried. With fused=True a rejected comparison counts with its
score of 0 (EER); with fused=False it is left out (EER*).

usage: rates_from_scores.py scores.csv   (prints a JSON object for both score sets)
"""

import bisect
import csv
import json
import sys


def read_scores(path, fused=True):
    genuine, impostor = [], []
    with open(path, newline="") as f:
        rows = csv.DictReader(f)
        if rows.fieldnames != ["kind", "first", "second", "score", "rejected"]:
            raise ValueError("unexpected header %r" % rows.fieldnames)
        for row in rows:
            rejected = row["rejected"] == "1"
            if rejected and not fused:
                continue
            score = 0 if rejected else int(row["score"])
            {"genuine": genuine, "impostor": impostor}[row["kind"]].append(score)
    return genuine, impostor


def rates(genuine, impostor):
    g, i = sorted(genuine), sorted(impostor)
    low, high = min(g[0], i[0]), max(g[-1], i[-1]) + 1
    # (threshold, FMR, FNMR): a comparison is accepted when its score is at least the threshold.
    points = [(t, (len(i) - bisect.bisect_left(i, t)) / len(i), bisect.bisect_left(g, t) / len(g))
              for t in range(low, high + 1)]
    t1 = max((p for p in points if p[2] <= p[1]), key=lambda p: p[0])
    t2 = min((p for p in points if p[2] >= p[1]), key=lambda p: p[0])
    if t1[1] + t1[2] <= t2[1] + t2[2]:
        eer = (t1[2] + t1[1]) / 2
    else:
        eer = (t2[1] + t2[2]) / 2
    best = lambda limit: min(p[2] for p in points if p[1] <= limit)
    return {"eer": eer, "eer_threshold": t2[0], "fmr100": best(0.01), "fmr1000": best(0.001),
            "zero_fmr": best(0.0), "zero_fnmr": min(p[1] for p in points if p[2] == 0)}


if __name__ == "__main__":
    print(json.dumps({"fused": rates(*read_scores(sys.argv[1], True)),
                      "star": rates(*read_scores(sys.argv[1], False))}))
