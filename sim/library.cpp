#include "library.h"

#include <algorithm>
#include <cstring>

namespace vmodule {

fingers::Template StoredTemplate::FeaturePart() const {
    fingers::Template part{};
    // A longer template is cut to its first part; a shorter one is padded with zeros.
    std::copy_n(bytes.begin(), std::min(bytes.size(), part.size()), part.begin());
    return part;
}

const StoredTemplate *Library::Find(uint32_t page) const {
    auto it = pages_.find(page);
    return it == pages_.end() ? nullptr : &it->second.bytes;
}

std::optional<uint32_t> Library::FirstFree() const {
    uint32_t expected = 0;
    for (const auto &[page, entry] : pages_) {
        // Pages 0, 1 and 3 stop the loop at 3 with expected at 2, the lowest gap.
        if (page != expected)
            break;
        ++expected;
    }
    if (expected >= capacity_)
        return std::nullopt;
    return expected;
}

void Library::Put(uint32_t page, const StoredTemplate &bytes) {
    Entry entry;
    entry.bytes = bytes;
    auto features = std::make_unique<fingers::Features>();
    entry.decodes = fingers::Decode(bytes.FeaturePart(), *features);
    if (entry.decodes) {
        fingers::PackNeighbours(*features, entry.packed);
        entry.packed.shrink_to_fit();
    }
    pages_[page] = std::move(entry);
}

void Library::Assign(const std::map<uint32_t, StoredTemplate> &pages) {
    pages_.clear();
    for (const auto &[page, bytes] : pages)
        Put(page, bytes);
}

std::map<uint32_t, StoredTemplate> Library::Pages() const {
    std::map<uint32_t, StoredTemplate> out;
    for (const auto &[page, entry] : pages_)
        out.emplace(page, entry.bytes);
    return out;
}

std::optional<SearchHit> Library::Search(const fingers::Features &probe, uint32_t start,
                                         uint32_t count, int threshold) const {
    const uint64_t end = std::min<uint64_t>(uint64_t{start} + count, capacity_);
    std::optional<SearchHit> best;
    auto page = std::make_unique<fingers::Features>(); // one for the whole search (11 KB)
    for (auto it = pages_.lower_bound(start); it != pages_.end() && it->first < end; ++it) {
        if (!it->second.decodes)
            continue;
        fingers::Expand(it->second.bytes.FeaturePart(), it->second.packed, *page);
        int score = fingers::Score(probe, *page);
        if (score >= threshold && (!best || score > best->score))
            best = SearchHit{it->first, score};
    }
    return best;
}

void Library::IndexPage(uint32_t index_page, uint8_t out[32]) const {
    std::memset(out, 0, 32);
    const uint64_t first = uint64_t{index_page} * 256;
    for (auto it = pages_.lower_bound(static_cast<uint32_t>(std::min<uint64_t>(first, UINT32_MAX)));
         it != pages_.end() && it->first < first + 256; ++it) {
        const uint64_t offset = it->first - first;
        // Page 266 in index page 1 has offset 10, which is bit 2 of byte 1.
        out[offset / 8] |= static_cast<uint8_t>(1u << (offset % 8));
    }
}

} // namespace vmodule
