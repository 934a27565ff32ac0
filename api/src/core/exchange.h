// Sending and receiving one packet, and the command exchange that nearly every module
// function runs: one command packet out, one answer packet back, the confirmation code.
#pragma once

#include "core/frame.h"
#include "links/link.h"

namespace vantor {

// Receive time limits in milliseconds.
constexpr int kDefaultTimeoutMs = 8000;
constexpr int kPasswordTimeoutMs = 1000;
constexpr int kCaptureTimeoutMs = 160000;

// Bulk read sizes of an answer on USB.
constexpr int kAnswerReadLength = 64;
constexpr int kNotepadReadLength = 512;

// Encodes and sends one frame. On USB the frame is announced by a control step (flag 0); when
// that fails the out channel closes, so every later send on the handle fails.
bool SendPacket(Link &link, uint32_t address, const Body &body);

// Sends the bytes of one frame (1..350) as they are, traced like every frame.
bool SendFrame(Link &link, const uint8_t *frame, int length);

// Receives one frame into the (cleared) body buffer within timeoutMs. Serial: header search,
// length, checksum. USB: one block of readLength bytes, header tested, checksum not.
bool ReceivePacket(Link &link, Body &body, int readLength, int timeoutMs);

// Receives the answer to a command just sent: as ReceivePacket, except that after a serial
// upload stream left unfinished (a cancelled transfer) the stream's last bytes are skipped.
bool ReceiveAnswer(Link &link, Body &body, int readLength, int timeoutMs);

// -3 when the identifier is not the expected one; for an expected answer its confirmation
// code; otherwise 0.
int CheckAnswer(uint8_t expectedId, const Body &body);

// Builds and sends one command packet: the instruction followed by its parameters.
bool SendCommand(Link &link, uint32_t address, uint8_t instruction, const uint8_t *params,
                 int paramCount);

// One command exchange: -1 send failed, -2 no valid answer, -3 not an answer, else the
// confirmation code. Return values stay in `answer` (payload byte 1 onward).
int ExecuteCommand(Link &link, uint32_t address, uint8_t instruction, const uint8_t *params,
                   int paramCount, Body &answer, int readLength = kAnswerReadLength,
                   int timeoutMs = kDefaultTimeoutMs);

// Control-step wait limit derived from a receive time limit: 0 -> 2000 ms, 160000 -> 1 ms
// (a request the driver completes at once), anything else unchanged.
int ControlWaitForTimeout(int timeoutMs);

} // namespace vantor
