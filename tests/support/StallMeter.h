#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Watches the machine, as latency meters do, in two ways, each on a thread
// of its own:
// - a 1 ms sleep, again and again: the longest it woke late;
// - one byte at a time through a pseudo-terminal of the meter's own, which
//   no program under test touches: the longest a byte took to come out at
//   the other end. A loaded machine's terminal layer can hold bytes back
//   for seconds while every thread still runs on time, and the emulated
//   radio's line is such a pseudo-terminal.
// A real-time attempt that failed may be set aside only when the machine
// stalled for longer than the program's resend interval while it ran
// (AttemptRule.h); nothing the program under test does can make these
// threads wake late or hold this line's bytes, short of taking the whole machine.
class StallMeter {
public:
    StallMeter();
    ~StallMeter();
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // The longest a 1 ms sleep has overrun since the meter started.
    std::chrono::milliseconds Longest() const;
    // The longest the meter's own pseudo-terminal held a byte since the meter
    // started; 0 when the system gave it none.
    std::chrono::milliseconds LongestLineHold() const;

private:
    void Watch();
    void WatchLine();

    std::atomic<bool> stopping {false};
    std::atomic<int64_t> longestUs {0};
    std::atomic<int64_t> longestLineUs {0};
    std::thread watcher;
    std::thread lineWatcher;
};
