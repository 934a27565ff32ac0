// Libraries loaded when they are first needed (dlopen), so that the one-shot commands start
// without them: each loading lists the functions it takes, by their own names.
#pragma once

#include <dlfcn.h>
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

} // namespace results

// Inside a loader: takes the function `name` of `library` into `table.name`, or sets `failure`
// and returns.
#define RESULTS_TAKE_FUNCTION(library, table, name, failure)                                       \
    if (!::results::FindFunction(library, #name, (table).name)) {                                  \
        failure = "the loaded library lacks " #name;                                               \
        return;                                                                                    \
    }
