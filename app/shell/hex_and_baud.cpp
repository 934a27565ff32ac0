#include "hex_and_baud.h"

#include "questions.h"

int ParseHex(const QString &text, std::uint32_t *value, pb::Questions *questions) {
    if (value == nullptr)
        return -1;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 'G' && u <= 'Z') || (u >= 'g' && u <= 'z')) {
            if (questions != nullptr)
                questions->message("please input a valid hex data!", "input error",
                                   pb::MessageIcon::Warning);
            return -1;
        }
    }
    std::uint32_t result = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        std::uint32_t digit;
        if (u >= '0' && u <= '9')
            digit = u - '0';
        else if (u >= 'A' && u <= 'F')
            digit = u - 'A' + 10;
        else if (u >= 'a' && u <= 'f')
            digit = u - 'a' + 10;
        else
            return -1;
        result = result * 16u + digit; // wraps in 32 bits like the sum of digit powers
    }
    *value = result;
    return 0;
}

int ConvertBaud(int value, int direction) {
    static constexpr int kMultiples[] = {1, 2, 4, 6, 12};
    if (direction == 0)
        return (value >= 1 && value <= 4) ? kMultiples[value] : 1;
    for (int index = 1; index < 5; ++index)
        if (kMultiples[index] == value)
            return index;
    return 0;
}

void PasswordBytes(std::uint32_t password, unsigned char bytes[4]) {
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(password >> (8 * i));
}
