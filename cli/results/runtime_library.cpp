/*
 * Loads a shared library with its symbols resolved at once, so unresolved functions fail here
 * rather than at a later call.
 */
#include "runtime_library.h"

namespace results {

void *OpenRuntimeLibrary(const char *soname, const char *package, std::string &error) {
    void *library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        error = std::string("cannot load ") + soname + " (install " + package + "): " + ::dlerror();
    return library;
}

} // namespace results
