/*
 * Reads the module's occupancy bits, for the whole library or for one page, and passes on the code
 * of a failing read.
 */
#include "library_pages.h"

#include <array>

namespace cli {

int ReadUsedPages(ModuleSession &module, int capacity, std::vector<int> &pages) {
    pages.clear();
    // Rounds up: capacity 256 needs one index page, 257 needs two.
    const int indexPages = capacity <= 0 ? 0 : (capacity - 1) / 256 + 1;
    for (int p = 0; p < indexPages; ++p) {
        std::array<uint8_t, 32> table{};
        int r = PSReadIndexTable(module.handle(), module.address(), p, table.data());
        if (r != 0)
            return r;
        for (int j = 0; j < 32; ++j) {
            const int base = p * 256 + 8 * j;
            // The last index page can reach past the capacity; its surplus bits are ignored.
            for (int k = 0; k < 8; ++k)
                if (base + k < capacity && (table[j] >> k & 1))
                    pages.push_back(base + k);
        }
    }
    return 0;
}

int PageUsed(ModuleSession &module, int page, bool &used) {
    std::array<uint8_t, 32> table{};
    int r = PSReadIndexTable(module.handle(), module.address(), page / 256, table.data());
    // Page 300 is in index page 1, byte 44 / 8 = 5, bit 300 % 8 = 4. After a failed read, used
    // keeps its old value.
    if (r == 0)
        used = (table[page % 256 / 8] >> (page % 8) & 1) != 0;
    return r;
}

} // namespace cli
