#include "WaitDeadline.h"

#include <windows.h>

namespace {

// The performance counter: it never fails from Windows XP on.
int64_t Ticks()
{
    LARGE_INTEGER now {};
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int64_t TicksPerSecond()
{
    LARGE_INTEGER frequency {};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

} // namespace

WaitDeadline::WaitDeadline(int ms)
    : end(Ticks() + TicksPerSecond() * (ms > 0 ? ms : 0) / 1000)
{
}

bool WaitDeadline::Passed() const
{
    return Ticks() >= end;
}
