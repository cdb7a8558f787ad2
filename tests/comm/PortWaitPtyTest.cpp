// The wait on several ports at once (the several-radio form's) and the
// driver's count of waiting bytes, on real pseudo-terminals: only new bytes
// end the wait, a hung-up line leaves it while the others are still waited
// for, and a line whose other end has gone has nothing waiting.
#include "PortWait.h"
#include "PtyPair.h"
#include "SerialDriverLinux.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

// Whether the thread tid of this process is blocked in poll now.
bool WaitingInPoll(pid_t tid)
{
    std::ifstream file("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    file >> number;
    return number == SYS_poll || number == SYS_ppoll;
}

class PortWaitPty : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.Ok() && second.Ok());
        ASSERT_TRUE(first.MakeRaw() && second.MakeRaw());
        ASSERT_EQ(firstDriver.Open(first.SlavePath()), 0);
        ASSERT_EQ(secondDriver.Open(second.SlavePath()), 0);
    }

    // Runs the wait on both ports on a thread of its own; once that thread
    // is blocked in the wait, a byte is sent to the second port, so that it
    // can only be that byte that ends the wait. What the wait gave, or
    // false when it ended before it blocked.
    bool ByteDuringTheWait()
    {
        std::atomic<pid_t> waiter {0};
        std::atomic<bool> ended {false};
        bool arrived = false;
        std::thread wait([&] {
            waiter = gettid();
            arrived = WaitForAnyInput({&firstDriver, &secondDriver}, 30000);
            ended = true;
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended && !(waiter != 0 && WaitingInPoll(waiter)) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const bool endedEarly = ended;
        EXPECT_FALSE(endedEarly) << "the wait ended before any new byte came (it gave " << arrived << ")";
        EXPECT_TRUE(second.WriteMaster({0xFB}));
        wait.join();
        return !endedEarly && arrived;
    }

    PtyPair first;
    PtyPair second;
    SerialDriverLinux firstDriver;
    SerialDriverLinux secondDriver;
};

TEST_F(PortWaitPty, ANewByteOnAnyPortEndsTheWait)
{
    EXPECT_TRUE(ByteDuringTheWait());
    EXPECT_EQ(secondDriver.InQueue(), 1u);
}

// A byte left unread for a later step does not end the wait, and is still
// there after it.
TEST_F(PortWaitPty, BytesAlreadyWaitingDoNotEndIt)
{
    ASSERT_TRUE(first.WriteMaster({0x55}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (firstDriver.InQueue() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(firstDriver.InQueue(), 1u);
    EXPECT_FALSE(WaitForAnyInput({&firstDriver, &secondDriver}, 50));
    EXPECT_EQ(firstDriver.InQueue(), 1u);
}

// The radio on the first port is gone: its line leaves the wait, the
// second port is still waited for and its byte ends the wait.
TEST_F(PortWaitPty, AHungUpLineLeavesTheWaitAndTheOthersAreWaitedFor)
{
    first.CloseMaster();
    EXPECT_TRUE(ByteDuringTheWait());
}

// The count of a line whose other end has gone (its ioctl fails) is 0,
// never bytes that are not there.
TEST_F(PortWaitPty, ALineWhoseOtherEndHasGoneHasNothingWaiting)
{
    ASSERT_TRUE(first.WriteMaster({0x55}));
    first.CloseMaster();
    uint8_t byte = 0;
    while (firstDriver.Read(&byte, 1) == 1) {
    }
    EXPECT_EQ(firstDriver.InQueue(), 0u);
}

} // namespace
