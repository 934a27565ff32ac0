#include "notepad_messages.h"

#include "language.h"

namespace cli {

const char *NotepadParseMessage(benchcore::NotepadParse result) {
    switch (result) {
    case benchcore::NotepadParse::Ok: return "";
    case benchcore::NotepadParse::BadLength:
        return Pick("输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (请补齐每位16进制数 00~FF)",
                    "Input format error, please re-enter! \r\n\r\n format: 00 FF (please each "
                    "filled hexadecimal number 00 ~ FF)");
    case benchcore::NotepadParse::NoBlank:
        return Pick(
            "输入格式错误，请重新输入!\r\n\r\n格式为: 00 FF (每个16进制数之间用一个空格隔开)",
            "Input format error, please re-enter! \r\n\r\n format: 00 FF (hexadecimal "
            "number between with a separate space)");
    case benchcore::NotepadParse::NotHex:
        return Pick("输入非法字符，请重新输入!\r\n\r\n只允许输入16进制数,如0~9，a~f，A~F",
                    "Illegal importation of characters, please re-enter! \r\n\r\n only allows the "
                    "importation of hexadecimal number, such as 0 ~ 9, a ~ f, A ~ F");
    }
    return "";
}

} // namespace cli
