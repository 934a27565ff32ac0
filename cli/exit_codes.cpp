#include "exit_codes.h"

#include <VantorAPIEx.h>

namespace cli {

namespace {

// Each family of result codes lies in a block of statuses of its own.
struct CodeBlock {
    int firstCode, lastCode, firstStatus;
};
constexpr CodeBlock kBlocks[] = {
    {-9, -1, 11},   // library failures: -1 is 11, -9 is 19
    {1, 31, 33},    // module confirmation codes
    {240, 246, 64}, // firmware-burning codes
};

int StatusOf(const CodeBlock &block, int code) {
    // The library block counts downwards: -1 is its first status.
    return block.firstCode < 0 ? block.firstStatus + (-1 - code)
                               : block.firstStatus + (code - block.firstCode);
}

} // namespace

int ExitForResult(int code) {
    if (code == 0)
        return kExitSuccess;
    if (code == PS_ERR_CANCELED)
        return kExitInterrupted; // only Ctrl+C or SIGTERM cancels a transfer
    for (const CodeBlock &block : kBlocks)
        if (code >= block.firstCode && code <= block.lastCode)
            return StatusOf(block, code);
    return kExitOtherCode;
}

bool ResultForExit(int status, int &code) {
    for (const CodeBlock &block : kBlocks)
        for (int candidate = block.firstCode; candidate <= block.lastCode; ++candidate)
            if (StatusOf(block, candidate) == status) {
                code = candidate;
                return true;
            }
    return false;
}

} // namespace cli
