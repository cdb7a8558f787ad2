/*
 * Files each gap into a histogram of 10 us steps and reads percentiles back from the step counts,
 * accurate to half a step.
 */
#include "TurnaroundTally.h"

void TurnaroundTally::Add(Duration gap)
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(gap).count();
    if (us < 0) {
        return;
    }
    // 10 us times 10000 steps is 100 ms; such a gap goes only to longOnes, never to count or
    // total.
    if (us >= static_cast<long long>(StepUs) * Steps) {
        ++longOnes;
        return;
    }
    ++steps[static_cast<size_t>(us / StepUs)];
    ++count;
    totalUs += static_cast<double>(us);
}

double TurnaroundTally::PercentileMs(double share) const
{
    if (count == 0) {
        return 0;
    }
    // The step holding the sample at that rank, read at its middle.
    const auto rank = static_cast<long long>(share * (count - 1));
    long long seen = 0;
    for (int i = 0; i < Steps; ++i) {
        seen += steps[static_cast<size_t>(i)];
        // Count 5 at share 0.9 gives rank 3; if the fourth smallest gap sits in step 2, this
        // returns 0.025 ms.
        if (seen > rank) {
            return (i * StepUs + StepUs / 2.0) / 1000.0;
        }
    }
    return Steps * StepUs / 1000.0;
}
