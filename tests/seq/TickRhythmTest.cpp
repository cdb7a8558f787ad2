// How long the ticking waits after a tick: short while anything goes on,
// long only while the sequencer rests with its port closed.
#include "RadioSeqFixture.h"
#include "TickRhythm.h"

#include <set>

namespace {

using enum SeqState;
using TickRhythm::BusyMs;
using TickRhythm::RestMs;

struct RhythmCase {
    const char* name;
    SeqState state;
    bool portOpen;
    bool inProgress;
    int waitMs;
    bool untilStarted;  // nothing can happen until a start
};

TEST(TickRhythm, WaitAfterATick)
{
    const RhythmCase rows[] = {
        {"resting before any update", Standby, false, false, RestMs, true},
        {"resting after a failure, a step still to take", Reset, false, false, RestMs, false},
        {"asking the user", Confirm, false, false, RestMs, true},
        {"the tick that reached the question, port still open", Confirm, true, false, BusyMs, false},
        {"the tick that failed mid-update, port still open", Reset, true, false, BusyMs, false},
        {"the tick that completed, port still open", Standby, true, false, BusyMs, false},
        {"a resting state while a processor is written", Standby, false, true, BusyMs, false},
        {"just made", Opening, false, false, BusyMs, false},
        {"started, port not yet open", Begin, false, false, BusyMs, false},
        {"opening the port again after a refusal", CommRetry, false, false, BusyMs, false},
        {"asking the identity", Ident_Wait, true, false, BusyMs, false},
        {"writing blocks", RomW_Data, true, true, BusyMs, false},
        {"the end wait", Wake_Wait, true, true, BusyMs, false},
    };
    for (const RhythmCase& row : rows) {
        EXPECT_EQ(TickWaitMs(row.state, row.portOpen, row.inProgress), row.waitMs) << row.name;
        EXPECT_EQ(RestsUntilStarted(row.state, row.portOpen, row.inProgress), row.untilStarted) << row.name;
    }
}

// Every working state keeps the short rhythm, open port or not.
TEST(TickRhythm, EveryWorkingStateIsBusy)
{
    for (int n = static_cast<int>(Opening); n <= static_cast<int>(Completed); ++n) {
        const auto state = static_cast<SeqState>(n);
        if (state == Reset || state == Standby || state == Confirm) {
            continue;
        }
        for (const bool open : {false, true}) {
            EXPECT_EQ(TickWaitMs(state, open, false), BusyMs) << "state " << n << (open ? ", port open" : "");
            EXPECT_FALSE(RestsUntilStarted(state, open, false)) << "state " << n;
        }
    }
}

// The sequencer's own answer follows it through a first half: rest before,
// short from StartUpdate on (before any tick), rest again once the question
// is asked and the port closed, short again at the user's Yes.
TEST_F(RadioSeqFixture, TickWaitFollowsTheSequencer)
{
    StartRadio({});
    MakeSequencer();
    EXPECT_EQ(seq->TickWaitMs(), RestMs);
    EXPECT_TRUE(seq->RestsUntilStarted());

    seq->StartUpdate();
    EXPECT_EQ(seq->TickWaitMs(), BusyMs);
    EXPECT_FALSE(seq->RestsUntilStarted());
    std::set<int> waits;
    bool slept = false;
    ASSERT_TRUE(driver->RunUntil(
        [&] {
            waits.insert(seq->TickWaitMs());
            slept = slept || seq->RestsUntilStarted();
            return seq->GetState() == Confirm;
        },
        15000));
    EXPECT_EQ(waits, std::set<int> {BusyMs});
    EXPECT_FALSE(slept) << "a sleep with the radio spoken to";

    driver->Tick();
    EXPECT_EQ(seq->GetState(), Confirm);
    EXPECT_EQ(seq->TickWaitMs(), RestMs);
    EXPECT_TRUE(seq->RestsUntilStarted());
    seq->StartUpdate();
    EXPECT_EQ(seq->TickWaitMs(), BusyMs);
    EXPECT_FALSE(seq->RestsUntilStarted());
}

} // namespace
