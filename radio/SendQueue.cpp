#include "SendQueue.h"

#include <algorithm>

void SendQueue::Push(const std::vector<uint8_t>& bytes, Clock::time_point earliest)
{
    if (bytes.empty()) {
        lineFree = std::max(lineFree, earliest);
        return;
    }
    for (const uint8_t b : bytes) {
        const Clock::time_point due = std::max(earliest, lineFree) + byteTime;
        queue.push_back(Item{due, HandOver(due), b});
        lineFree = due;
    }
}

// The adapter's timer ticks on a fixed grid; a byte goes with the packet it
// joined, at the next tick or as soon as the packet is full.
SendQueue::Clock::time_point SendQueue::HandOver(Clock::time_point arrived)
{
    if (latencyTimer == Clock::duration::zero()) {
        return arrived;
    }
    if (packetCount == 0 || arrived > packetRelease) {
        const auto ticks = (arrived.time_since_epoch() + latencyTimer - Clock::duration(1)) / latencyTimer;
        packetRelease = Clock::time_point(ticks * latencyTimer);
        packetCount = 0;
    }
    ++packetCount;
    if (packetCount < AdapterPacket) {
        return packetRelease;
    }
    // Full: the bytes already in the packet go now with this one.
    for (size_t i = 1; i < static_cast<size_t>(AdapterPacket) && i <= queue.size(); ++i) {
        Item& held = queue[queue.size() - i];
        held.release = std::min(held.release, arrived);
    }
    packetCount = 0;
    return arrived;
}

size_t SendQueue::CopyDue(Clock::time_point now, uint8_t* out, size_t room) const
{
    size_t n = 0;
    while (n < room && n < queue.size() && queue[n].release <= now) {
        out[n] = queue[n].byte;
        ++n;
    }
    return n;
}

void SendQueue::Drop(size_t count)
{
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(std::min(count, queue.size())));
}

std::optional<SendQueue::Clock::time_point> SendQueue::NextDue() const
{
    if (queue.empty())
        return std::nullopt;
    return queue.front().release;
}

void SendQueue::Clear()
{
    queue.clear();
    lineFree = Clock::time_point{};
    packetRelease = Clock::time_point{};
    packetCount = 0;
}
