// Libraries loaded when they are first needed (dlopen), so that the one-shot commands start
// without them: each loading lists the functions it takes, by their own names.
#pragma once

#include <dlfcn.h>
#include <mutex>
#include <string>

namespace results {

// Opens a library for good (it stays until the program ends); nullptr with a reason that names
// the Debian package that brings it.
void *OpenRuntimeLibrary(const char *soname, const char *package, std::string &error);

// Sets function to the library's symbol of that name; false when the library lacks it.
template <typename Function>
bool FindFunction(void *library, const char *name, Function &function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// Loads soname once (on the first call; later calls give the same outcome) and fills a Table
// with take(library, table, failure), which sets failure when a function is missing. The table,
// or nullptr with the reason.
template <typename Table, typename Take>
const Table *LoadFunctionsOnce(const char *soname, const char *package, Take take,
                               std::string &error) {
    static Table table;
    static std::string failure;
    static std::once_flag once;
    std::call_once(once, [&] {
        if (void *library = OpenRuntimeLibrary(soname, package, failure))
            take(library, table, failure);
    });
    if (!failure.empty()) {
        error = failure;
        return nullptr;
    }
    return &table;
}

} // namespace results

// Inside a loader: takes the function `name` of `library` into `table.name`, or sets `failure`
// and returns.
#define RESULTS_TAKE_FUNCTION(library, table, name, failure)                                       \
    if (!::results::FindFunction(library, #name, (table).name)) {                                  \
        failure = "the loaded library lacks " #name;                                               \
        return;                                                                                    \
    }
