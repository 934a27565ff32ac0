// A private folder for targets that parse files: each input is written to a file there, so the
// parser reads it exactly as it reads a user's file. The folder goes when the process ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzzing {

inline const std::string &TempFolder() {
    // Never destroyed, so that the clean-up at exit still finds the name.
    static const std::string *folder = [] {
        const char *base = std::getenv("TMPDIR");
        auto *pattern =
            new std::string(std::string(base && *base ? base : "/tmp") + "/fuzz-XXXXXX");
        if (::mkdtemp(pattern->data()) == nullptr)
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TempFolder(), ignored);
        });
        return pattern;
    }();
    return *folder;
}

// Writes the bytes as the file `name` in the folder and returns its path.
inline std::string WriteTempFile(const std::string &name, const uint8_t *data, size_t size) {
    const std::string path = TempFolder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), std::streamsize(size));
    out.close();
    if (!out)
        std::abort();
    return path;
}

inline std::string ReadTempFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace fuzzing
