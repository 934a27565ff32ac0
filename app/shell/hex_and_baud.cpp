/*
 * Converts between what the operator enters and what the module is given, with functions that keep
 * no state.
 */
#include "hex_and_baud.h"

#include "questions.h"
#include "texts/hex_digit.h"

int ParseHex(const QString &text, std::uint32_t *value, pb::Questions *questions) {
    if (value == nullptr)
        return -1;
    // A separate first pass, so the warning appears even if another bad character comes earlier:
    // "-G" warns, "-1" fails silently.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'G' && u <= 'Z') || (u >= 'g' && u <= 'z')) {
            if (questions != nullptr)
                questions->message("please input a valid hex data!", "input error",
                                   pb::MessageIcon::Warning);
            return -1;
        }
    }
    // Collected apart from *value, which stays unchanged when parsing fails.
    std::uint32_t result = 0;
    for (const QChar c : text) {
        const int digit = benchcore::HexDigitValue(c.unicode());
        if (digit < 0)
            return -1;
        // Only the last eight digits count: "123456789" gives 0x23456789.
        result = result * 16u + static_cast<std::uint32_t>(digit); // wraps in 32 bits
    }
    *value = result;
    return 0;
}

int ConvertBaud(int value, int direction) {
    static constexpr int kMultiples[] = {1, 2, 4, 6, 12};
    if (direction == 0)
        return (value >= 1 && value <= 4) ? kMultiples[value] : 1;
    // Starts at 1 because multiple 1 and unknown values both end in the 0 below.
    for (int index = 1; index < 5; ++index)
        if (kMultiples[index] == value)
            return index;
    return 0;
}

// Lowest byte first: 0x12345678 becomes 78 56 34 12.
void PasswordBytes(std::uint32_t password, unsigned char bytes[4]) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(password >> (8 * i));
}
