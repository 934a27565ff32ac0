/*
 * Thin wrappers that hand whole-file reads and writes to the bench core. A read turns the core's
 * result into a message and a bool; a write passes the core's answer on.
 */
#include "file_io.h"

#include "files/regular_file.h"
#include "files/replacement_file.h"

namespace cli {

bool ReadWholeFile(const std::string &path, size_t maxBytes, std::vector<uint8_t> &data,
                   std::string &error) {
    const benchcore::FileRead result = benchcore::ReadRegularFile(path, maxBytes, data);
    error = benchcore::DescribeFileRead(result, path, maxBytes);
    return result == benchcore::FileRead::Ok;
}

bool WriteWholeFile(const std::string &path, const std::vector<uint8_t> &data, std::string &error) {
    return benchcore::ReplaceFile(path, data, error);
}

} // namespace cli
