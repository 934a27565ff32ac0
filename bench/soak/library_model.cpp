/*
 * Derives messages, bounds on the used pages and notepad checks from the sets of values that each
 * page may hold.
 */
#include "library_model.h"

namespace soak {

std::string LibraryModel::Describe(int page) const {
    std::string text;
    for (int value : pages_[size_t(page)])
        text += (text.empty() ? "" : " or ") +
                (value == kEmpty ? std::string("empty") : "template " + std::to_string(value));
    return text;
}

// Counts pages that cannot be empty, while MostUsed counts those not surely empty. For the sets
// {0}, {0, 3} and {2} the bounds are 1 and 2.
int LibraryModel::LeastUsed() const {
    int n = 0;
    for (const auto &values : pages_)
        n += values.count(kEmpty) == 0;
    return n;
}

int LibraryModel::MostUsed() const {
    int n = 0;
    for (const auto &values : pages_)
        n += !(values.size() == 1 && values.count(kEmpty));
    return n;
}

// Puts the zero page in on first use, so MaybeNotepad keeps zeros as the possible old value.
std::set<NotepadPage> &LibraryModel::Notepad(int page) {
    auto it = notepad_.find(page);
    if (it == notepad_.end())
        it = notepad_.emplace(page, std::set<NotepadPage>{NotepadPage{}}).first;
    return it->second;
}

bool LibraryModel::ObserveNotepad(int page, const NotepadPage &value) {
    std::set<NotepadPage> &values = Notepad(page);
    if (values.count(value) == 0)
        return false;
    values = {value};
    return true;
}

} // namespace soak
