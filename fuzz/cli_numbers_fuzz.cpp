// Arbitrary text where printbench-cli wants a number, a password or address in hex, a line
// speed or a notepad page. What is accepted is the whole text and reads back the same way:
// the value written out again parses to the same value, a notepad page formats and parses back
// to the same bytes.
#include "notepad_messages.h"
#include "numbers.h"
#include "texts/notepad_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    long long value = 0;
    if (cli::ParseInteger(text, -1000000, 1000000, value)) {
        long long again = 0;
        if (value < -1000000 || value > 1000000 ||
            !cli::ParseInteger(std::to_string(value), -1000000, 1000000, again) || again != value)
            std::abort();
    }
    uint32_t hex = 0;
    if (cli::ParseHex8(text, hex)) {
        char written[9];
        std::snprintf(written, sizeof written, "%08X", hex);
        std::string upper = text;
        for (char &c : upper)
            if (c >= 'a' && c <= 'f')
                c = char(c - 'a' + 'A');
        if (upper != written)
            std::abort();
    }
    int multiple = 0;
    long long rate = 0;
    if (cli::ParseBaudRate(text, multiple) &&
        (!cli::ParseInteger(text, 0, 1000000, rate) || rate != 9600LL * multiple ||
         (multiple != 1 && multiple != 2 && multiple != 4 && multiple != 6 && multiple != 12)))
        std::abort();

    benchcore::NotepadPage page;
    page.fill(0xA5);
    if (benchcore::ParseNotepadText(text, page) == benchcore::NotepadParse::Ok) {
        const std::string written = benchcore::FormatNotepadText(page);
        benchcore::NotepadPage again;
        if (written.size() != 96 ||
            benchcore::ParseNotepadText(written, again) != benchcore::NotepadParse::Ok ||
            again != page)
            std::abort();
    } else if (cli::NotepadParseMessage(benchcore::ParseNotepadText(text, page)) == nullptr) {
        std::abort();
    }
    return 0;
}
