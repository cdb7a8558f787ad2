// What OK does and whether the program may close, in every scene: the two
// tables the windows follow, read row by row.
#include "CloseRule.h"
#include "EndRequest.h"
#include "OkSceneTable.h"
#include "SceneCases.h"
#include "ScenePrint.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// (SceneCases.h)
class OkScenes : public testing::TestWithParam<OkSceneCase> {};

// A case with no action means OK does nothing in that scene, so its only check is that the lookup
// finds no row.
TEST_P(OkScenes, ActionAndNextScene)
{
    const OkSceneCase& c = GetParam();
    // The lookup gives a pointer into the table, or null when the scene has no row.
    const OkSceneRow* row = FindOkScene(c.scene);
    if (!c.action) {
        EXPECT_EQ(row, nullptr);
        return;
    }
    // ASSERT rather than EXPECT, because a null row would be dereferenced on the next lines.
    ASSERT_NE(row, nullptr);
    // The row's own scene must match the one asked for, so a lookup that returns a neighbouring
    // row is caught even when its action and next scene happen to agree.
    EXPECT_EQ(row->scene, c.scene);
    EXPECT_EQ(row->action, *c.action);
    EXPECT_EQ(row->next, c.next);
}

// Each instance is named after its case so a failure points at the scene; gtest needs these names
// unique and made only of letters, digits and underscores, which the case names must keep.
INSTANTIATE_TEST_SUITE_P(Rules, OkScenes, testing::ValuesIn(OkSceneCases),
                         [](const testing::TestParamInfo<OkSceneCase>& info) { return std::string(info.param.name); });

TEST(Rules, OkOutsideTheSceneTableDoesNothing)
{
    // SceneCount is one past the last scene and -1 is one before the first; the lookup must give
    // null for both rather than read outside the table.
    EXPECT_EQ(FindOkScene(static_cast<Scene>(SceneCount)), nullptr);
    EXPECT_EQ(FindOkScene(static_cast<Scene>(-1)), nullptr);
}

struct CloseCase {
    const char* name;
    Scene scene;
    bool canClose;
};

// gtest prints a failing case's parameter through this PrintTo, found by argument lookup, so only
// the case name shows.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

// Only WritingCpu and WritingDsp expect false; every other row here expects the program may close.
const CloseCase CloseCases[] = {
    {"s00_opening", Scene::Opening, true},
    {"s01_port_entry", Scene::PortEntry, true},
    {"s02_connecting", Scene::Connecting, true},
    {"s03_confirm_downgrade", Scene::ConfirmDowngrade, true},
    {"s04_confirm_update", Scene::ConfirmUpdate, true},
    {"s05_connecting_to_write", Scene::ConnectingToWrite, true},
    {"s06_writing_cpu_refuses", Scene::WritingCpu, false},
    {"s07_writing_dsp_refuses", Scene::WritingDsp, false},
    {"s08_completed", Scene::Completed, true},
    {"s09_not_needed", Scene::NotNeeded, true},
    {"s10_port_unavailable", Scene::PortUnavailable, true},
    {"s11_no_answer", Scene::NoAnswer, true},
    {"s12_cannot_update", Scene::CannotUpdate, true},
    {"s13_cpu_transfer_failed", Scene::CpuTransferFailed, true},
    {"s14_dsp_transfer_failed", Scene::DspTransferFailed, true},
    {"s15_cpu_update_failed", Scene::CpuUpdateFailed, true},
    {"s16_dsp_update_failed", Scene::DspUpdateFailed, true},
};

class CloseRule : public testing::TestWithParam<CloseCase> {};

TEST_P(CloseRule, RefusedOnlyWhileWriting)
{
    EXPECT_EQ(CanClose(GetParam().scene), GetParam().canClose);
}

INSTANTIATE_TEST_SUITE_P(Rules, CloseRule, testing::ValuesIn(CloseCases),
                         [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// A request to end in each scene: honoured at once where the program may
// close; otherwise remembered until a scene that ends the update (its
// outcome) is shown, and never at the change from one processor to the other.
struct EndCase {
    const char* name;
    Scene scene;
    bool endsNow;     // the request is honoured when it arrives here
    bool endsUpdate;  // a remembered request is honoured once this is shown
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// The endsNow column equals canClose in the close table for each scene, and endsUpdate is true
// only from Completed onward, so neither the scenes before the writing nor the writing itself
// honour a remembered request.
const EndCase EndCases[] = {
    {"s00_opening", Scene::Opening, true, false},
    {"s01_port_entry", Scene::PortEntry, true, false},
    {"s02_connecting", Scene::Connecting, true, false},
    {"s03_confirm_downgrade", Scene::ConfirmDowngrade, true, false},
    {"s04_confirm_update", Scene::ConfirmUpdate, true, false},
    {"s05_connecting_to_write", Scene::ConnectingToWrite, true, false},
    {"s06_writing_cpu_remembers", Scene::WritingCpu, false, false},
    {"s07_writing_dsp_remembers", Scene::WritingDsp, false, false},
    {"s08_completed", Scene::Completed, true, true},
    {"s09_not_needed", Scene::NotNeeded, true, true},
    {"s10_port_unavailable", Scene::PortUnavailable, true, true},
    {"s11_no_answer", Scene::NoAnswer, true, true},
    {"s12_cannot_update", Scene::CannotUpdate, true, true},
    {"s13_cpu_transfer_failed", Scene::CpuTransferFailed, true, true},
    {"s14_dsp_transfer_failed", Scene::DspTransferFailed, true, true},
    {"s15_cpu_update_failed", Scene::CpuUpdateFailed, true, true},
    {"s16_dsp_update_failed", Scene::DspUpdateFailed, true, true},
};

class EndRule : public testing::TestWithParam<EndCase> {};

TEST_P(EndRule, ArrivingHere)
{
    EndRequest request;
    // Arrive tells whether the request is honoured at once; when it is not, it must be remembered,
    // e.g. at WritingDsp Arrive gives false and Remembered gives true.
    EXPECT_EQ(request.Arrive(GetParam().scene), GetParam().endsNow);
    EXPECT_EQ(request.Remembered(), !GetParam().endsNow);
    // Nothing remembered: no scene ends the program by itself.
    EndRequest none;
    // A request never made is due nowhere, not even in the outcome scenes.
    EXPECT_FALSE(none.DueAt(GetParam().scene));
}

TEST_P(EndRule, RememberedDuringTheWriting)
{
    // Both writing scenes are tried so a request made during either one is honoured at the same
    // scenes; a request made at WritingCpu is not due at WritingDsp but is due at Completed.
    for (Scene writing : {Scene::WritingCpu, Scene::WritingDsp}) {
        EndRequest request;
        // ASSERT, because the rest of the loop only means something once the request is
        // remembered.
        ASSERT_FALSE(request.Arrive(writing));
        EXPECT_EQ(request.DueAt(GetParam().scene), GetParam().endsUpdate);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, EndRule, testing::ValuesIn(EndCases),
                         [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST(Rules, ClosingNoteSaysWhatComes)
{
    // STREQ compares the characters, so any change to either note's wording must be made here too.
    EXPECT_STREQ(ClosingNoteText(false), "The window can be closed once the writing has ended.");
    EXPECT_STREQ(ClosingNoteText(true), "The program ends by itself once the update has ended.");
}

} // namespace
