/*
 * Runs two watcher threads that start when the meter is made and are joined when it goes, once
 * stopping is set. Watch records how late a 1 ms sleep wakes. WatchLine passes single bytes
 * through a raw pseudo-terminal pair of its own and records how long each one takes to come out.
 * Each thread keeps its maximum, in microseconds, in its own atomic, and the accessors read it as
 * milliseconds.
 */
#include "StallMeter.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal pair in raw mode, the master not blocking; closed on destruction.
struct ProbeLine {
    int master = -1;
    int slave = -1;

    ProbeLine()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        // On any failure the constructor returns with slave still -1, so Ok is false, WatchLine
        // ends at once, and the line hold reads 0.
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
            return;
        }
        slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t {};
        for (const int fd : {master, slave}) {
            if (fd >= 0 && tcgetattr(fd, &t) == 0) {
                // Raw mode passes the probe byte through without line buffering, echo or
                // translation.
                cfmakeraw(&t);
                tcsetattr(fd, TCSANOW, &t);
            }
        }
        // With the master non-blocking, a read after poll times out returns at once instead of
        // waiting, so the loop looks at stopping every slice.
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~ProbeLine()
    {
        for (const int fd : {master, slave}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    ProbeLine(const ProbeLine&) = delete;
    ProbeLine& operator=(const ProbeLine&) = delete;

    bool Ok() const { return master >= 0 && slave >= 0; }
};

// The load and the store are not one atomic step; each value is written only by its own watcher
// thread, so no other write can come between them.
void KeepLonger(std::atomic<int64_t>& longest, int64_t us)
{
    if (us > longest.load()) {
        longest = us;
    }
}

} // namespace

// The threads start in the initialiser list. stopping and both maxima are declared before the
// threads, so they are initialised before either thread runs.
StallMeter::StallMeter() : watcher([this] { Watch(); }), lineWatcher([this] { WatchLine(); }) {}

StallMeter::~StallMeter()
{
    stopping = true;
    watcher.join();
    lineWatcher.join();
}

std::chrono::milliseconds StallMeter::Longest() const
{
    // Integer division truncates: 1999 µs reads as 1 ms.
    return std::chrono::milliseconds(longestUs.load() / 1000);
}

std::chrono::milliseconds StallMeter::LongestLineHold() const
{
    return std::chrono::milliseconds(longestLineUs.load() / 1000);
}

void StallMeter::Watch()
{
    constexpr auto nap = std::chrono::milliseconds(1);
    while (!stopping) {
        const Clock::time_point before = Clock::now();
        std::this_thread::sleep_for(nap);
        // Taking the nap away leaves only the lateness: a wake after 1.3 ms records 300 µs.
        KeepLonger(longestUs, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before - nap).count());
    }
}

// A byte in at the terminal's end, out at the master's, one every 10 ms; a
// byte still held counts while it is held, so a hold the meter's end
// outlasts is seen too.
void StallMeter::WatchLine()
{
    const ProbeLine line;
    if (!line.Ok()) {
        return;
    }
    constexpr int sliceMs = 20;
    while (!stopping) {
        const uint8_t probe = 0x5A;
        if (write(line.slave, &probe, 1) != 1) {
            return;
        }
        const Clock::time_point sent = Clock::now();
        bool out = false;
        while (!out && !stopping) {
            pollfd ready {line.master, POLLIN, 0};
            if (poll(&ready, 1, sliceMs) < 0 && errno != EINTR) {
                return;
            }
            uint8_t got[16];
            out = read(line.master, got, sizeof got) > 0;
            // The maximum is updated after every 20 ms slice, not only when the byte arrives, so a
            // byte still held already counts.
            KeepLonger(longestLineUs, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent).count());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
