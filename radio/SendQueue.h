#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

// The radio's transmit line: bytes wait here until they are due. Paced, a
// byte is due one byte time after the line is free, as on a real serial
// line; bytes never overtake each other, so a late answer holds back the
// ones behind it. Behind a USB adapter, what came over the line reaches the
// computer only when the adapter's latency timer runs out or a packet's
// worth is waiting, all at once.
class SendQueue {
public:
    using Clock = std::chrono::steady_clock;

    // A zero latency timer: no adapter, each byte is readable when it is due.
    explicit SendQueue(Clock::duration byteTime, Clock::duration latencyTimer = Clock::duration::zero())
        : byteTime(byteTime), latencyTimer(latencyTimer)
    {
    }

    // No bytes: the line is held until earliest (a radio busy with something
    // else), and what is pushed next goes out after it.
    void Push(const std::vector<uint8_t>& bytes, Clock::time_point earliest);
    // Copies up to `room` bytes that are due at `now`; returns how many.
    size_t CopyDue(Clock::time_point now, uint8_t* out, size_t room) const;
    void Drop(size_t count);
    std::optional<Clock::time_point> NextDue() const;
    void Clear();
    bool Empty() const { return queue.empty(); }

    // An FTDI-style adapter sends a USB packet of this many data bytes at once.
    static constexpr int AdapterPacket = 62;

private:
    struct Item {
        Clock::time_point due;      // off the line, into the adapter
        Clock::time_point release;  // handed to the computer
        uint8_t byte;
    };
    Clock::time_point HandOver(Clock::time_point arrived);

    Clock::duration byteTime;
    Clock::duration latencyTimer;
    Clock::time_point lineFree{};
    // The adapter's packet being filled: when it goes, and how full it is.
    Clock::time_point packetRelease{};
    int packetCount = 0;
    std::deque<Item> queue;
};
