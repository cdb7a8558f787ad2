#pragma once
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

// Watches the machine, as latency meters do: a thread of its own sleeps
// 1 ms again and again and keeps the longest it woke late. A real-time
// attempt that failed may be set aside only when the machine stalled for
// longer than the program's resend interval while it ran (AttemptRule.h);
// nothing the program under test does can make this thread wake late short
// of taking the whole machine.
class StallMeter {
public:
    StallMeter();
    ~StallMeter();
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    // The longest a 1 ms sleep has overrun since the meter started.
    std::chrono::milliseconds Longest() const;

private:
    void Watch();

    std::atomic<bool> stopping {false};
    std::atomic<int64_t> longestUs {0};
    std::thread watcher;
};
