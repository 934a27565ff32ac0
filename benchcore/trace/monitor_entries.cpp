/*
 * Groups trace lines into the entries a monitor shows. add() fills in what the kinds share, then
 * addFrame or addTransfer either pushes a new entry or extends an earlier one: data packets join
 * one stream, an answer completes its command, and a control step and retries join their transfer.
 * The state for this is kept per link, so that interleaved links do not mix. It refers to entries
 * by a running number rather than by position, which stays valid when old entries are dropped.
 * Changed entries are collected as positions for takeChanged, to be fetched before keepLast.
 */
#include "trace/monitor_entries.h"

namespace pb::trace {

namespace {

constexpr int kIdCommand = 0x01;
constexpr int kIdData = 0x02;
constexpr int kIdAnswer = 0x07;
constexpr int kIdLastData = 0x08;

bool IsDataPacket(int packetId) {
    return packetId == kIdData || packetId == kIdLastData;
}

// Microseconds from one time of day to a later one, across midnight.
std::int64_t Elapsed(std::int64_t from, std::int64_t to) {
    // From 23:59:59.9 to 00:00:00.1 the difference is negative, and adding a day gives 0.2 s. Gaps
    // of a day or more cannot be told from shorter ones.
    const std::int64_t elapsed = to - from;
    return elapsed < 0 ? elapsed + kMicrosPerDay : elapsed;
}

} // namespace

bool MonitorEntry::isError() const {
    // A retried transfer counts only while failed is still set, and a command's confirmation code
    // plays no part.
    return checksumBad || failed || timedOut || abandoned || kind == Kind::Invalid ||
           kind == Kind::Timeout;
}

double DataRate(const MonitorEntry &entry) {
    // One packet spans no time, so a rate needs two. 1024 bytes over 100000 microseconds give
    // 10240 bytes per second; a span of 0 gives 0 instead of a division by zero.
    if (entry.kind != MonitorEntry::Kind::Data || entry.packets < 2)
        return 0;
    const std::int64_t span = Elapsed(entry.micros, entry.lastMicros);
    return span > 0 ? entry.dataBytes * static_cast<double>(kMicrosPerSecond) / span : 0;
}

EntryBuilder::LinkState &EntryBuilder::state(const std::string &link) {
    for (LinkState &known : links_)
        if (known.link == link)
            return known;
    links_.push_back(LinkState{});
    links_.back().link = link;
    return links_.back();
}

MonitorEntry *EntryBuilder::at(long long number) {
    // Entry number n stands at position n - dropped_. A dropped entry and the -1 that stands for
    // "none" both give nullptr, so callers must test the result.
    if (number < dropped_ || number - dropped_ >= static_cast<long long>(entries_.size()))
        return nullptr;
    return &entries_[static_cast<size_t>(number - dropped_)];
}

long long EntryBuilder::push(MonitorEntry entry) {
    entries_.push_back(std::move(entry));
    added_ = true;
    const long long number = dropped_ + static_cast<long long>(entries_.size()) - 1;
    touch(number);
    return number;
}

void EntryBuilder::touch(long long number) {
    // Stores the position, not the number, and ignores an entry that has been dropped.
    if (at(number) != nullptr)
        changed_.insert(static_cast<size_t>(number - dropped_));
}

void EntryBuilder::closeStream(LinkState &link) {
    // A stream that reached its last packet is complete and is only forgotten; one cut off before
    // that is marked abandoned.
    if (MonitorEntry *data = at(link.openData); data != nullptr && !data->finished) {
        data->abandoned = true;
        touch(link.openData);
    }
    link.openData = -1;
}

bool EntryBuilder::add(const TracedFrame &traced) {
    // push() sets this again, so the result tells a new entry from a line that merely extended an
    // old one.
    added_ = false;
    TracedFrame frame = traced;
    frame.sequence = sequence_++;
    LinkState &link = state(frame.link);
    MonitorEntry entry;
    entry.micros = entry.lastMicros = frame.micros;
    // The first line, also the first after clear(), has no predecessor and gets -1.
    entry.sincePrevious = lastMicros_ < 0 ? -1 : Elapsed(lastMicros_, frame.micros);
    lastMicros_ = frame.micros;
    entry.link = frame.link;
    entry.direction = frame.direction;
    // Lines without an address of their own show the last one seen on this link; addFrame replaces
    // it for a well-formed frame.
    entry.address = link.lastAddress;
    entry.lines.push_back(frame);
    switch (frame.kind) {
    case LineKind::Frame: addFrame(frame, link, entry); break;
    case LineKind::Control:
    case LineKind::Bulk:
    case LineKind::Scsi: addTransfer(frame, link, entry); break;
    case LineKind::Noise:
        entry.kind = MonitorEntry::Kind::Noise;
        push(std::move(entry));
        break;
    case LineKind::Timeout:
        // The command waiting for its answer has none; a stream under way stops here.
        entry.kind = MonitorEntry::Kind::Timeout;
        entry.instruction = link.lastInstruction;
        if (MonitorEntry *command = at(link.command)) {
            command->timedOut = true;
            touch(link.command);
        }
        // Without this, a late answer would be paired with the command already marked as timed
        // out.
        link.command = -1;
        closeStream(link);
        push(std::move(entry));
        break;
    case LineKind::Invalid:
        entry.kind = MonitorEntry::Kind::Invalid;
        push(std::move(entry));
        break;
    }
    return added_;
}

void EntryBuilder::addFrame(const TracedFrame &frame, LinkState &link, MonitorEntry &entry) {
    const FrameParts parts = Split(frame);
    if (!parts.wellFormed) {
        entry.rawBytes = frame.bytes;
        push(std::move(entry));
        return;
    }
    link.lastAddress = entry.address = parts.address;
    // A masked payload or checksum leaves one side at -1; the checksum is then unknown and not
    // reported as bad.
    entry.checksumBad = parts.checksum >= 0 && parts.expectedChecksum >= 0 && !parts.checksumGood();
    if (IsDataPacket(parts.packetId)) {
        // Data packets follow each other within one transfer: they join the open data entry of
        // the same link, address and direction.
        MonitorEntry *open = at(link.openData);
        // A finished stream is not extended, so a data packet after the last one starts a new
        // entry.
        if (open != nullptr && !open->finished && open->address == parts.address &&
            open->direction == frame.direction) {
            ++open->packets;
            open->dataBytes += static_cast<int>(parts.payload.size());
            open->finished = parts.packetId == kIdLastData;
            open->checksumBad = open->checksumBad || entry.checksumBad;
            open->lastMicros = frame.micros;
            open->lines.push_back(frame);
            touch(link.openData);
            return;
        }
        closeStream(link);
        entry.kind = MonitorEntry::Kind::Data;
        entry.instruction = link.lastInstruction;
        entry.packets = 1;
        entry.dataBytes = static_cast<int>(parts.payload.size());
        entry.finished = parts.packetId == kIdLastData;
        const long long number = push(std::move(entry));
        // A stream whose first packet is also its last has nothing to wait for. The entry was
        // moved from, so it is read back by its number.
        if (!at(number)->finished)
            link.openData = number;
        return;
    }
    if (parts.packetId == kIdCommand && !parts.payload.empty()) {
        closeStream(link);
        entry.kind = MonitorEntry::Kind::Command;
        entry.instruction = parts.payload[0];
        // A masked instruction byte is -1 and leaves the name empty.
        entry.name = entry.instruction >= 0 ? InstructionName(entry.instruction) : "";
        entry.parameters.assign(parts.payload.begin() + 1, parts.payload.end());
        link.lastInstruction = entry.instruction;
        // The newest command replaces one still waiting, so the next answer's round trip is
        // measured from here.
        link.command = push(std::move(entry));
        return;
    }
    if (parts.packetId == kIdAnswer && !parts.payload.empty()) {
        entry.kind = MonitorEntry::Kind::Answer;
        entry.confirmation = parts.payload[0];
        entry.instruction = link.lastInstruction;
        entry.parameters.assign(parts.payload.begin() + 1, parts.payload.end());
        if (MonitorEntry *command = at(link.command)) {
            entry.roundTrip = command->roundTrip = Elapsed(command->micros, frame.micros);
            command->confirmation = entry.confirmation;
            touch(link.command);
        }
        // Each command takes one answer; a further one gets its own entry without a round trip.
        link.command = -1;
        push(std::move(entry));
        return;
    }
    entry.rawBytes = frame.bytes;
    push(std::move(entry));
}

void EntryBuilder::addTransfer(const TracedFrame &frame, LinkState &link, MonitorEntry &entry) {
    entry.kind = MonitorEntry::Kind::Transfer;
    if (frame.kind == LineKind::Control) {
        // A control step announces the bulk transfer that follows: the two are one entry.
        entry.failed = !frame.ok;
        const long long number = push(std::move(entry));
        // Only a successful step waits for its transfer. Clearing lastTransfer keeps that transfer
        // from being taken for a retry of an older one.
        link.pendingControl = frame.ok ? number : -1;
        link.lastTransfer = -1;
        return;
    }
    // A later attempt of the transfer before it: the same entry, marked retried.
    MonitorEntry *before = at(link.lastTransfer);
    // "bulk 64 0 failed 1" followed by "bulk 64 64 ok 2" in the same direction becomes one retried
    // entry with 64 bytes and no failure. The byte count is replaced, not added.
    if (frame.attempt > 1 && before != nullptr && before->failed &&
        before->direction == frame.direction && before->lines.back().asked == frame.asked) {
        before->retried = true;
        before->failed = !frame.ok;
        before->dataBytes = frame.moved;
        before->lastMicros = frame.micros;
        before->lines.push_back(frame);
        touch(link.lastTransfer);
        return;
    }
    if (MonitorEntry *control = at(link.pendingControl)) {
        control->direction = frame.direction;
        control->failed = !frame.ok;
        control->dataBytes = frame.moved;
        control->lastMicros = frame.micros;
        control->lines.push_back(frame);
        touch(link.pendingControl);
        // Retries of the announced transfer then join this same entry.
        link.lastTransfer = link.pendingControl;
        link.pendingControl = -1;
        return;
    }
    entry.failed = !frame.ok;
    entry.dataBytes = frame.moved;
    link.lastTransfer = push(std::move(entry));
}

std::set<size_t> EntryBuilder::takeChanged() {
    std::set<size_t> changed;
    changed.swap(changed_);
    return changed;
}

void EntryBuilder::keepLast(size_t count) {
    while (entries_.size() > count) {
        entries_.pop_front();
        ++dropped_;
    }
    // Dropping from the front shifts the positions, so the collected ones would point at other
    // entries.
    changed_.clear();
}

void EntryBuilder::clear() {
    // Counting the removed entries as dropped keeps their numbers from being used again.
    dropped_ += static_cast<long long>(entries_.size());
    entries_.clear();
    links_.clear();
    changed_.clear();
    lastMicros_ = -1;
}

} // namespace pb::trace
