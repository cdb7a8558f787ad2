// The console's signals on Linux: the job-control stops held back while a
// processor is written come as wakes, whichever look of the rest takes
// them, and SIGCONT says that the program may have stood still. The
// signals are raised at this thread, where the host holds them back, so
// none of them stops or ends the test.
#include "ConsoleHost.h"
#include "TerminationSignals.h"
#include "TickRhythm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace {

class ConsoleSignals : public testing::Test {
protected:
    void SetUp() override { pthread_sigmask(SIG_SETMASK, nullptr, &before); }
    // Nothing is left pending when the mask is given back.
    void TearDown() override
    {
        const sigset_t all = WatchedSignals();
        const timespec none {};
        while (sigtimedwait(&all, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    // A short rest with the radio's port waited on, as while writing: the
    // host looks at the console, waits on the port, then looks again.
    static TermHost::Rest BusyRest()
    {
        TermHost::Rest rest;
        rest.busy = true;
        rest.ms = 1;
        rest.waitOnPort = [](int) {};
        return rest;
    }

    sigset_t before {};
};

TEST_F(ConsoleSignals, HeldStopComesAsAWake)
{
    ConsoleHost host;
    host.HoldStops(true);
    for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        raise(number);
        const TermHost::Wake wake = host.RestAfterTick(BusyRest());
        EXPECT_EQ(wake.stop, number);
        EXPECT_EQ(wake.signal, 0);
        EXPECT_EQ(host.RestAfterTick(BusyRest()).stop, 0) << "once";
    }
    host.HoldStops(false);
}

// A stop that came while held and was not yet taken when the hold ends is
// taken then, not let through (it would stop the program), and comes at
// the next rest.
TEST_F(ConsoleSignals, StopPendingAtTheEndOfTheHoldIsTakenThere)
{
    ConsoleHost host;
    host.HoldStops(true);
    raise(SIGTSTP);
    host.HoldStops(false);
    EXPECT_EQ(host.RestAfterTick(BusyRest()).stop, SIGTSTP);
}

TEST_F(ConsoleSignals, ContinuedComesAsResumed)
{
    ConsoleHost host;
    raise(SIGCONT);
    const TermHost::Wake wake = host.RestAfterTick(BusyRest());
    EXPECT_TRUE(wake.resumed);
    EXPECT_EQ(wake.signal, 0);
    EXPECT_FALSE(host.RestAfterTick(BusyRest()).resumed);
}

TEST_F(ConsoleSignals, RequestToEndIsNoStop)
{
    ConsoleHost host;
    host.HoldStops(true);
    raise(SIGUSR1);
    const TermHost::Wake wake = host.RestAfterTick(BusyRest());
    EXPECT_EQ(wake.signal, SIGUSR1);
    EXPECT_EQ(wake.stop, 0);
    host.HoldStops(false);
}

// A rest with no time limit sleeps until something comes: here a request
// to end, sent from another thread once the rest has begun. It neither
// returns before that (it would tick for nothing) nor misses it.
TEST_F(ConsoleSignals, RestUntilWokenSleepsUntilASignal)
{
    ConsoleHost host;
    TermHost::Rest rest;
    rest.ms = TickRhythm::UntilWoken;
    rest.waitOnPort = [](int) { ADD_FAILURE() << "a rest with no limit waited on the port"; };
    const pthread_t resting = pthread_self();
    constexpr auto delay = std::chrono::milliseconds(100);
    const auto begun = std::chrono::steady_clock::now();
    std::thread sender([&] {
        std::this_thread::sleep_for(delay);
        pthread_kill(resting, SIGUSR2);
    });
    const TermHost::Wake wake = host.RestAfterTick(rest);
    const auto slept = std::chrono::steady_clock::now() - begun;
    sender.join();
    EXPECT_EQ(wake.signal, SIGUSR2);
    EXPECT_GE(slept, delay);
}

} // namespace
