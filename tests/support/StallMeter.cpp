#include "StallMeter.h"

StallMeter::StallMeter() : watcher([this] { Watch(); }) {}

StallMeter::~StallMeter()
{
    stopping = true;
    watcher.join();
}

std::chrono::milliseconds StallMeter::Longest() const
{
    return std::chrono::milliseconds(longestUs.load() / 1000);
}

void StallMeter::Watch()
{
    using Clock = std::chrono::steady_clock;
    constexpr auto nap = std::chrono::milliseconds(1);
    while (!stopping) {
        const Clock::time_point before = Clock::now();
        std::this_thread::sleep_for(nap);
        const auto late = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before - nap).count();
        if (late > longestUs.load()) {
            longestUs = late;
        }
    }
}
