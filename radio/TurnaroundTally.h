#pragma once

#include <array>
#include <chrono>
#include <cstdint>

// How long the other end took to turn round: from an answer's last byte
// going out to the next request's first byte coming in. Kept as a
// histogram of 10 us steps, so that a radio serving for hours holds no
// more than this. Gaps of 100 ms and more are the program's own waits
// (a resend, a prescribed pause, the user): counted apart, in no total.
class TurnaroundTally {
public:
    using Duration = std::chrono::steady_clock::duration;

    void Add(Duration gap);
    int Count() const { return count; }
    int LongOnes() const { return longOnes; }
    // The gap below which the given share (0..1) of the short ones lie, in ms.
    double PercentileMs(double share) const;
    // All the short gaps added up, in seconds.
    double TotalSeconds() const { return totalUs / 1e6; }

private:
    static constexpr int StepUs = 10;
    static constexpr int Steps = 10000;  // 100 ms
    std::array<uint32_t, Steps> steps{};
    int count = 0;
    int longOnes = 0;
    double totalUs = 0;
};
