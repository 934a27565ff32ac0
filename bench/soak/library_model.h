// What the module must hold, as far as the host can know: for every library page and notepad
// page the values it may hold. An acknowledged change leaves one value; a change whose answer
// a fault destroyed leaves the old and the new one, until a read shows which.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace soak {

// Templates are known by their number in the pool; 0 is an empty page.
constexpr int kEmpty = 0;
using NotepadPage = std::array<uint8_t, 32>;

class LibraryModel {
  public:
    explicit LibraryModel(int pages) : pages_(size_t(pages), {kEmpty}), acked_(size_t(pages)) {}

    int pages() const { return int(pages_.size()); }

    // A change was acknowledged: the page holds exactly this now.
    void Set(int page, int value) {
        pages_[size_t(page)] = {value};
        acked_[size_t(page)] = true;
    }
    // A change may or may not have happened.
    void Maybe(int page, int value) {
        pages_[size_t(page)].insert(value);
        acked_[size_t(page)] = false;
    }
    // A read saw `value`. Returns false when the page may not hold it.
    bool Observe(int page, int value) {
        if (pages_[size_t(page)].count(value) == 0)
            return false;
        pages_[size_t(page)] = {value};
        return true;
    }
    bool Acknowledged(int page) const { return acked_[size_t(page)]; }
    bool MayBeEmpty(int page) const { return pages_[size_t(page)].count(kEmpty) != 0; }
    bool SurelyEmpty(int page) const {
        return pages_[size_t(page)].size() == 1 && MayBeEmpty(page);
    }
    // "template 2 or empty", for messages.
    std::string Describe(int page) const;
    // Bounds of the number of used pages.
    int LeastUsed() const;
    int MostUsed() const;

    void SetNotepad(int page, const NotepadPage &value) { notepad_[page] = {value}; }
    void MaybeNotepad(int page, const NotepadPage &value) { Notepad(page).insert(value); }
    bool ObserveNotepad(int page, const NotepadPage &value);

  private:
    std::set<NotepadPage> &Notepad(int page);

    std::vector<std::set<int>> pages_;
    std::vector<bool> acked_;
    std::map<int, std::set<NotepadPage>> notepad_; // a page not here holds zeros
};

} // namespace soak
