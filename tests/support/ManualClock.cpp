#include "ManualClock.h"

#include <algorithm>

namespace {
// Moments further ahead than this are taken as already past: count-downs
// are far shorter, and the count wraps.
constexpr uint32_t Horizon = 0x80000000u;
}

void ManualClock::Forget() const
{
    const auto end = std::remove_if(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(count),
                                    [this](const Moment& m) { return m.at - now == 0 || m.at - now >= Horizon; });
    count = static_cast<size_t>(end - expected.begin());
}

// A count-down started again no longer runs out when its earlier start said:
// its moment is replaced, so that the list holds the live ones, not a
// thousand stale ones that would push a live one out.
void ManualClock::Expect(uint32_t at, const void* owner) const
{
    Forget();  // what has run out, so that the list stays short
    auto end = expected.begin() + static_cast<std::ptrdiff_t>(count);
    if (owner != nullptr) {
        const auto same = std::find_if(expected.begin(), end, [owner](const Moment& m) { return m.owner == owner; });
        if (same != end) {
            std::move(same + 1, end, same);
            --count;
            --end;
        }
    }
    if (at - now == 0 || at - now >= Horizon) {
        return;
    }
    if (count < expected.size()) {
        expected[count++] = Moment{at, owner};
        return;
    }
    // Full: the farthest moment gives way; the nearest ones are the ones that matter.
    const auto farthest = std::max_element(expected.begin(), end,
                                           [this](const Moment& a, const Moment& b) { return a.at - now < b.at - now; });
    if (at - now < farthest->at - now) {
        *farthest = Moment{at, owner};
    }
}

std::optional<uint32_t> ManualClock::NextExpected() const
{
    Forget();
    if (count == 0) {
        return std::nullopt;
    }
    const auto end = expected.begin() + static_cast<std::ptrdiff_t>(count);
    return std::min_element(expected.begin(), end,
                            [this](const Moment& a, const Moment& b) { return a.at - now < b.at - now; })
        ->at;
}
