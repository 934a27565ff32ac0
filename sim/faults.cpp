/*
 * Keeps the pending faults and hands them out as commands are carried out. The Take functions
 * consume what they return, so a caller should ask only when it will apply the fault; CountCommand
 * runs the separate countdown.
 */
#include "faults.h"

#include <cstdio>

namespace vmodule {

std::optional<uint8_t> Faults::TakeFailure(uint8_t instruction) {
    auto it = failures_.find(instruction);
    if (it == failures_.end())
        return std::nullopt;
    uint8_t code = it->second.code;
    // With a count of 2, the first call leaves 1 and the second erases the entry.
    if (--it->second.count <= 0)
        failures_.erase(it);
    return code;
}

AnswerFault Faults::TakeAnswerFault() {
    AnswerFault fault = answer_;
    answer_ = AnswerFault::None;
    return fault;
}

std::optional<int> Faults::TakeStall() {
    std::optional<int> stall = stall_;
    stall_.reset();
    return stall;
}

std::optional<ArmedFault> Faults::CountCommand() {
    ++commands_;
    // Armed with 3, two commands get nothing and the third gets the fault.
    if (!armed_ || --armed_->left > 0)
        return std::nullopt;
    ArmedFault fault = armed_->fault;
    armed_.reset();
    return fault;
}

bool Faults::Release() {
    // A repeated release also fails until ClearHeld runs.
    if (!held_ || release_)
        return false;
    release_ = true;
    return true;
}

std::string Faults::Describe() const {
    static const char *const kNames[] = {"none", "noise", "checksum", "identifier", "drop"};
    // Indexed by enum value, so the names must keep AnswerFault's order.
    std::string out = std::string("fault=") + kNames[static_cast<int>(answer_)];
    out += " stall=" + (stall_ ? std::to_string(*stall_) : std::string("none"));
    out += " failures=" + std::to_string(failures_.size());
    out += " armed=" + (armed_ ? std::to_string(armed_->left) : std::string("none"));
    char held[3];
    if (held_)
        std::snprintf(held, sizeof held, "%02X", *held_);
    out += " held=" + (held_ ? std::string(held) : std::string("none"));
    out += " commands=" + std::to_string(commands_);
    out +=
        " waiting_read=" + (waiting_read_ ? std::to_string(*waiting_read_) : std::string("none"));
    return out;
}

} // namespace vmodule
