// Data streams on a serial link: a sequence of 02 data packets of the link's packet size
// ending with one 08 last-data packet. Also the first step every transfer shares: the command
// and its answer.
#pragma once

#include "core/exchange.h"

namespace vantor {

// Sends the command and, on a serial link, receives its answer: -1 send failed, -2 no answer,
// -3 not an answer, else the confirmation code. On a block link only the command goes out
// (the data follows as raw blocks) and the result is 0 when it was sent.
int StartTransfer(Link &link, uint32_t address, uint8_t instruction, const uint8_t *params,
                  int paramCount);

struct UploadRules {
    int answerInStreamCode; // result when an answer packet with a non-zero code arrives inside
    bool wholeStreamBudget; // the whole stream must arrive within 8000 ms
};

// Receives an upload stream into dest (at most capacity bytes). Returns the stream result
// (0, or answerInStreamCode) and the byte count in *total (left untouched on failure), or -2 when a
// packet is missing, the budget runs out, or the stream runs past capacity (nothing is written past
// it).
int ReceiveUploadStream(Link &link, uint8_t *dest, int capacity, const UploadRules &rules,
                        int *total);

// Sends length bytes as a download stream: 0, or -1 when a packet cannot be sent.
int SendDownloadStream(Link &link, uint32_t address, const uint8_t *data, int length);

} // namespace vantor
