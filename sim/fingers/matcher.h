// Alignment of two minutiae sets and the score of the best alignment.
#pragma once

#include "fingers.h"

namespace fingers {

// Maps set A onto set B: b = R(rotation) * a + (dx, dy).
struct Alignment {
    float rotation = 0, cosR = 1, sinR = 0, dx = 0, dy = 0;
    int matched = 0;  // minutiae paired one to one
    int overlapA = 0; // minutiae of A that land on B's finger area, and the reverse
    int overlapB = 0;
    int score = 0; // 0 .. 1000
};

// The alignment with the most paired minutiae (score 0 when there is none).
Alignment Align(const Features &a, const Features &b);

// Position of an A point in B's frame.
inline void MapPoint(const Alignment &al, float x, float y, float &outX, float &outY) {
    outX = al.cosR * x - al.sinR * y + al.dx;
    outY = al.sinR * x + al.cosR * y + al.dy;
}

} // namespace fingers
