#pragma once
#include <cstdint>

// The end of a short wait on the input, measured by a clock fine enough for
// waits of one millisecond. GetTickCount moves in steps of the system timer
// (typically 10-16 ms on Windows, 16 ms under Wine once the process is
// quiet), so that a wait of 1 ms measured by it lasted up to 16 when no byte
// came: each packet whose answer was already there when the wait began cost
// that much.
class WaitDeadline {
public:
    explicit WaitDeadline(int ms);
    bool Passed() const;

private:
    int64_t end = 0;  // in the clock's own ticks
};
