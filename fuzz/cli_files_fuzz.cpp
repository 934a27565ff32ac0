// Arbitrary files read and written by printbench-cli's whole-file reader and writer. A file
// within the size limit reads back byte for byte; a longer one is refused with a reason and no
// part of it is handed out; what is written reads back unchanged.
#include "file_io.h"
#include "temp_files.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const size_t limit = size_t(data[0]) * 8;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    const std::string path = fuzzing::WriteTempFile("input.bin", bytes.data(), bytes.size());
    std::vector<uint8_t> read{1, 2, 3};
    std::string error;
    const bool ok = cli::ReadWholeFile(path, limit, read, error);
    if (ok != (bytes.size() <= limit))
        std::abort();
    if (ok && read != bytes)
        std::abort();
    if (!ok && (error.empty() || !read.empty()))
        std::abort();

    const std::string written = fuzzing::TempFolder() + "/output.bin";
    if (!cli::WriteWholeFile(written, bytes, error) ||
        !cli::ReadWholeFile(written, bytes.size(), read, error) || read != bytes)
        std::abort();
    return 0;
}
