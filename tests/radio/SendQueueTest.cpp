// The radio's transmit line: when each byte it answers with reaches the
// computer, on a bare line and behind a USB adapter's latency timer.
#include "SendQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Clock = SendQueue::Clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

Clock::time_point At(microseconds t) { return Clock::time_point(t); }

struct Push {
    int atUs;         // when the radio answers (earliest the bytes may go)
    int count;        // bytes; 0 holds the line until then
};

struct QueueCase {
    const char* name;
    bool paced;
    int latencyTimerMs;
    std::vector<Push> pushes;
    // When the computer can read each byte, in microseconds, rounded down.
    std::vector<int> readableUs;
};

void PrintTo(const QueueCase& c, std::ostream* os) { *os << c.name; }

std::vector<int> Repeat(int value, int count) { return std::vector<int>(static_cast<size_t>(count), value); }

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class SendQueueTimes : public testing::TestWithParam<QueueCase> {};

TEST_P(SendQueueTimes, EachByteIsReadableWhenTheLineAndTheAdapterHandIt)
{
    const QueueCase& c = GetParam();
    SendQueue queue(c.paced ? Clock::duration(std::chrono::nanoseconds(260417)) : Clock::duration::zero(),
                    milliseconds(c.latencyTimerMs));
    uint8_t next = 0;
    for (const Push& p : c.pushes) {
        std::vector<uint8_t> bytes;
        for (int i = 0; i < p.count; ++i) {
            bytes.push_back(next++);
        }
        queue.Push(bytes, At(microseconds(p.atUs)));
    }
    std::vector<int> readable;
    uint8_t expected = 0;
    while (auto due = queue.NextDue()) {
        uint8_t out[256];
        // Nothing is readable a microsecond before its moment.
        EXPECT_EQ(queue.CopyDue(*due - microseconds(1), out, sizeof out), 0u);
        const size_t n = queue.CopyDue(*due, out, sizeof out);
        ASSERT_GT(n, 0u);
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(out[i], expected++) << "bytes never overtake";
            readable.push_back(
                static_cast<int>(std::chrono::duration_cast<microseconds>(due->time_since_epoch()).count()));
        }
        queue.Drop(n);
    }
    EXPECT_EQ(readable, c.readableUs);
}

INSTANTIATE_TEST_SUITE_P(
    Radio, SendQueueTimes,
    testing::Values(
        QueueCase{"bare_line_at_once", false, 0, {{3000, 3}}, Repeat(3000, 3)},
        QueueCase{"paced_one_byte_time_apart", true, 0, {{0, 3}}, {260, 520, 781}},
        QueueCase{"later_answer_waits_behind_a_late_one", false, 0, {{500000, 1}, {0, 1}}, {500000, 500000}},
        QueueCase{"a_held_line_holds_the_next_answer", false, 0, {{400000, 0}, {1000, 2}}, Repeat(400000, 2)},
        QueueCase{"adapter_waits_for_its_timer", false, 16, {{3000, 1}}, {16000}},
        QueueCase{"adapter_on_its_tick_goes_at_once", false, 16, {{32000, 2}}, Repeat(32000, 2)},
        QueueCase{"adapter_full_packet_goes_at_once", false, 16, {{3000, 62}}, Repeat(3000, 62)},
        QueueCase{"adapter_the_rest_waits_for_the_timer", false, 50, {{3000, 70}},
                  Join(Repeat(3000, 62), Repeat(50000, 8))},
        QueueCase{"adapter_next_answer_joins_the_waiting_packet", false, 16, {{3000, 1}, {9000, 1}},
                  Repeat(16000, 2)},
        QueueCase{"adapter_answer_after_the_tick_waits_for_the_next", false, 16, {{3000, 1}, {17000, 1}},
                  {16000, 32000}},
        // 17 bytes from 14 ms on a paced line: the seven that are in by the tick
        // at 16 ms go then, the rest at 32 ms.
        QueueCase{"adapter_splits_a_paced_answer_at_its_tick", true, 16, {{14000, 17}},
                  Join(Repeat(16000, 7), Repeat(32000, 10))}),
    [](const testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

} // namespace
