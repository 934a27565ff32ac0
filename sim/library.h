// The flash template library: one template per page, its bytes with its neighbours packed
// (fingers::PackNeighbours, about 0.4 KB). A search expands each page as it comes to it, which
// costs a small part of a score and none of the neighbour search that decoding takes; decoded
// features kept for every page would take 11 KB each.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "fingers.h"
#include "module_state.h"

namespace vmodule {

struct SearchHit {
    uint32_t page = 0;
    int score = 0;
};

class Library {
  public:
    explicit Library(uint32_t capacity) : capacity_(capacity) {}

    uint32_t Capacity() const { return capacity_; }
    size_t Count() const { return pages_.size(); }
    bool Holds(uint32_t page) const { return pages_.count(page) != 0; }
    const StoredTemplate *Find(uint32_t page) const;
    std::optional<uint32_t> FirstFree() const;

    void Put(uint32_t page, const StoredTemplate &bytes);
    void Erase(uint32_t page) { pages_.erase(page); }
    void Clear() { pages_.clear(); }

    // Replaces everything with the given pages (from the state file).
    void Assign(const std::map<uint32_t, StoredTemplate> &pages);
    std::map<uint32_t, StoredTemplate> Pages() const;

    // Best score among pages [start, start + count) that reaches `threshold`, lowest page on
    // a tie; nothing when none does.
    std::optional<SearchHit> Search(const fingers::Features &probe, uint32_t start, uint32_t count,
                                    int threshold) const;

    // 32 bytes, bit j of byte i = page index_page * 256 + i * 8 + j, least significant first.
    void IndexPage(uint32_t index_page, uint8_t out[32]) const;

  private:
    struct Entry {
        StoredTemplate bytes;
        bool decodes = false;             // the bytes are a template (a search skips the others)
        fingers::PackedNeighbours packed; // of its decoded features
    };
    uint32_t capacity_;
    std::map<uint32_t, Entry> pages_;
};

} // namespace vmodule
