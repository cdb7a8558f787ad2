// The scene model on its own: what every scene shows, what each event, OK,
// Exit and a close request lead to, the title and the port box's text. Both
// windows draw what these functions decide.
#include "EndRequest.h"
#include "NoticeTable.h"
#include "SceneCases.h"
#include "SceneModel.h"
#include "Targets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using enum Scene;
// Short names keep the table's focus and Enter columns narrow.
constexpr SceneControl B1 = SceneControl::Button1;
constexpr SceneControl B2 = SceneControl::Button2;
constexpr SceneControl None = SceneControl::None;

// One row per scene: line count, first-line prefix, captions, visible controls, focus, Enter's
// default, whether a close is refused, and line colours.
struct ViewCase {
    const char* name;
    Scene scene;
    int lines;
    const char* firstLine;
    const char* caption1;
    const char* caption2;
    // button2 also sets the expected button1AtSecondPlace: a lone first button moves into the
    // second button's place.
    bool button1, button2, progress, portBox;
    SceneControl focus;
    SceneControl enterDefault;
    bool closeRefused;
    const char* colours;  // each line's colour, first to last: R red, K black
};

// Lets gtest print a case by its name.
void PrintTo(const ViewCase& c, std::ostream* os) { *os << c.name; }

// The opening card's first line is this heading padded with leading spaces. Like every first line,
// it is matched as a prefix.
const char* const Caution = "                                                 === CAUTION ===";

// Line counts must match exactly, but first lines are prefixes, so a text may run on past what is
// listed.
const ViewCase ViewCases[] = {
    //  name                    scene              n  first line                                   c1       c2        b1 b2 prog port  focus enter refused colours
    {"s00_opening_card",        Opening,           10, Caution,                                    "Yes",   "No",     1, 1, 0, 0, B2, None, false, "RRKKKKKRKK"},
    {"s01_port_entry",          PortEntry,         3, "Connect the RX-77 and the PC using with",   "OK",    "Cancel", 1, 1, 0, 1, B2, B1, false, "KKK"},
    {"s02_connecting",          Connecting,        1, "Connecting to the RX-77.",                  "",      "",       0, 0, 0, 0, None, None, false, "K"},
    {"s03_downgrade",           ConfirmDowngrade,  3, "The currently installed RX-77's firmware",  "Yes",   "No",     1, 1, 0, 0, B2, B1, false, "KKK"},
    {"s04_confirm_update",      ConfirmUpdate,     4, "Updating the firmware. It will take",       "Yes",   "No",     1, 1, 1, 0, B2, B1, false, "KRKK"},
    {"s05_connecting_to_write", ConnectingToWrite, 1, "Connecting to the RX-77.",                  "",      "",       0, 0, 1, 0, None, None, false, "K"},
    {"s06_writing_cpu",         WritingCpu,        3, "Updating the firmware in CPU.",             "",      "",       0, 0, 1, 0, None, None, true, "KKR"},
    {"s07_writing_dsp",         WritingDsp,        3, "Updating the firmware in DSP.",             "",      "",       0, 0, 1, 0, None, None, true, "KKR"},
    {"s08_completed",           Completed,         1, "Firmware updating is completed. ",          "OK",    "",       1, 0, 0, 0, B1, B1, false, "K"},
    {"s09_not_needed",          NotNeeded,         1, "This update is not needed.",                "OK",    "",       1, 0, 0, 0, B1, B1, false, "K"},
    {"s10_port_unavailable",    PortUnavailable,   6, "Cannot access COM port.",                   "Retry", "Cancel", 1, 1, 0, 0, B2, B1, false, "KKKKKK"},
    {"s11_no_answer",           NoAnswer,          2, "No Answer form the RX-77.",                 "Retry", "Cancel", 1, 1, 0, 0, B2, B1, false, "KK"},
    {"s12_cannot_update",       CannotUpdate,      1, "The connected RX-77 cannot update.",        "OK",    "",       1, 0, 0, 0, B1, B1, false, "K"},
    {"s13_cpu_transfer",        CpuTransferFailed, 2, "Cannot transfer the firmware of CPU.",      "Retry", "Cancel", 1, 1, 0, 0, B2, B1, false, "KK"},
    {"s14_dsp_transfer",        DspTransferFailed, 2, "Cannot transfer the firmware of DSP.",      "Retry", "Cancel", 1, 1, 0, 0, B2, B1, false, "KK"},
    {"s15_cpu_failed",          CpuUpdateFailed,   3, "Firmware of CPU updating failed.",          "OK",    "",       1, 0, 0, 0, B1, B1, false, "KKK"},
    {"s16_dsp_failed",          DspUpdateFailed,   3, "Firmware of DSP updating failed.",          "OK",    "",       1, 0, 0, 0, B1, B1, false, "KKK"},
};

class Views : public testing::TestWithParam<ViewCase> {};

TEST_P(Views, ShowWhatTheScenesSay)
{
    const ViewCase& c = GetParam();
    // The one-argument form builds the view without facts, so placeholders stay unfilled.
    const SceneView view = MakeSceneView(c.scene);
    EXPECT_EQ(view.scene, c.scene);
    ASSERT_EQ(static_cast<int>(view.lines.size()), c.lines);
    // rfind at position 0 returns 0 only when the text starts with firstLine.
    EXPECT_EQ(view.lines.front().text.rfind(c.firstLine, 0), 0u) << view.lines.front().text;
    EXPECT_EQ(view.caption1, c.caption1);
    EXPECT_EQ(view.caption2, c.caption2);
    EXPECT_EQ(view.showButton1, c.button1);
    EXPECT_EQ(view.showButton2, c.button2);
    EXPECT_EQ(view.showProgress, c.progress);
    EXPECT_EQ(view.showPortBox, c.portBox);
    // Where the second button is hidden, the first button takes the second's place.
    EXPECT_EQ(view.button1AtSecondPlace, !c.button2);
    EXPECT_EQ(view.focus, c.focus);
    EXPECT_EQ(view.enterDefault, c.enterDefault);
    EXPECT_EQ(view.closeRefused, c.closeRefused);
    std::string colours;
    for (const SceneLine& line : view.lines) {
        // Any colour other than the two notice colours becomes '?', which no expected string
        // contains.
        colours += line.color == NoticeRed ? 'R' : line.color == NoticeBlack ? 'K' : '?';
        // Emphasis goes with red, and only with red.
        EXPECT_EQ(line.emphasis, line.color == NoticeRed) << line.text;
    }
    EXPECT_EQ(colours, c.colours);
}

INSTANTIATE_TEST_SUITE_P(Model, Views, testing::ValuesIn(ViewCases),
                         [](const testing::TestParamInfo<ViewCase>& info) { return std::string(info.param.name); });

// Pins scene four line by line: only the second line is the red, emphasised warning.
TEST(Model, WarningsAreRedAndEmphasisedTheRestBlack)
{
    const SceneView view = MakeSceneView(ConfirmUpdate);
    ASSERT_EQ(view.lines.size(), 4u);
    EXPECT_EQ(view.lines[0].color, NoticeBlack);
    EXPECT_FALSE(view.lines[0].emphasis);
    EXPECT_EQ(view.lines[1].color, NoticeRed);
    EXPECT_TRUE(view.lines[1].emphasis);
    EXPECT_EQ(view.lines[2].color, NoticeBlack);
}

TEST(Model, SceneOutsideTheTableShowsNothing)
{
    // A scene cast from SceneCount is outside the table and yields an empty view with every
    // control hidden.
    const SceneView view = MakeSceneView(static_cast<Scene>(SceneCount));
    EXPECT_TRUE(view.lines.empty());
    EXPECT_FALSE(view.showButton1 || view.showButton2 || view.showProgress || view.showPortBox);
}

// Seconds of write time, and the whole first line of scene four they lead to.
struct WriteTimeCase {
    int seconds;
    const char* line;
};

class WriteTimes : public testing::TestWithParam<WriteTimeCase> {};

TEST_P(WriteTimes, FillTheFirstLineOfSceneFour)
{
    // Scene four's facts never call the cause, so a null cause is passed.
    const SceneView view = MakeSceneView(ConfirmUpdate, FactsFor(ConfirmUpdate, GetParam().seconds, nullptr));
    EXPECT_EQ(view.lines.front().text, GetParam().line);
}

// The edge rows pin that zero seconds still reads "1 minute", in the singular, and a negative time
// reads "0 minutes".
INSTANTIATE_TEST_SUITE_P(Model, WriteTimes,
                         testing::Values(WriteTimeCase {440, "Updating the firmware. It will take approx. 8 minutes."},
                                         WriteTimeCase {350, "Updating the firmware. It will take approx. 7 minutes."},
                                         WriteTimeCase {90, "Updating the firmware. It will take approx. 2 minutes."},
                                         WriteTimeCase {0, "Updating the firmware. It will take approx. 1 minute."},
                                         WriteTimeCase {-79, "Updating the firmware. It will take approx. 0 minutes."}));

TEST(Model, FactsGoOnlyToTheirScenes)
{
    // Counts calls to the cause, so the test sees when FactsFor asks for it.
    int asked = 0;
    const auto cause = [&asked] {
        ++asked;
        return std::string("Cause: COM7 is open already.");
    };
    // PortEntry gets no write time, and the cause is not asked.
    EXPECT_FALSE(FactsFor(PortEntry, 440, cause).writeTime);
    EXPECT_EQ(asked, 0);
    // 440 seconds give "8", as in the WriteTimes case, still without a call to the cause.
    EXPECT_EQ(FactsFor(ConfirmUpdate, 440, cause).writeTime, "8");
    // Only PortUnavailable calls the cause, and only once.
    const SceneView unavailable = MakeSceneView(PortUnavailable, FactsFor(PortUnavailable, 440, cause));
    EXPECT_EQ(asked, 1);
    // Six checklist lines plus the cause make seven.
    ASSERT_EQ(unavailable.lines.size(), 7u);
    EXPECT_EQ(unavailable.lines.back().text, "Cause: COM7 is open already.");
    EXPECT_EQ(unavailable.lines.back().color, NoticeBlack);
    EXPECT_FALSE(unavailable.lines.back().notice);
    // The checklist's lines are notices; the cause line is not.
    EXPECT_TRUE(unavailable.lines.front().notice);
    // Without a cause the checklist stands alone.
    EXPECT_EQ(MakeSceneView(PortUnavailable, FactsFor(PortUnavailable, 0, [] { return std::string(); })).lines.size(),
              6u);
    // Scene 4 without a write time keeps its placeholder.
    EXPECT_NE(MakeSceneView(ConfirmUpdate).lines.front().text.find("[%WRTIME%] minutes"), std::string::npos);
}

TEST(Model, TitleCarriesThePercentageWhileWriting)
{
    const std::string app = "RX-77NOVA Firm Update (Release E2)";
    // When nothing is being written the progress is ignored and the title is the application name
    // alone.
    EXPECT_EQ(WindowTitle(false, 128, app), app);
    EXPECT_EQ(WindowTitle(true, 0, app), "  0% - " + app);
    // 128 of 255 shows as 50%, right-aligned in three characters. 0 and 255 give 0% and 100%.
    EXPECT_EQ(WindowTitle(true, 128, app), " 50% - " + app);
    EXPECT_EQ(WindowTitle(true, 255, app), "100% - " + app);
}

// (SceneCases.h)
class Events : public testing::TestWithParam<EventSceneCase> {};

TEST_P(Events, LeadToTheirScenes)
{
    // The table's code is cast to SeqEvent. An empty scene in the outcome means the shown scene
    // stays.
    const EventOutcome outcome = OutcomeOfEvent(static_cast<SeqEvent>(GetParam().code), GetParam().target);
    EXPECT_EQ(outcome.scene, GetParam().scene);
    EXPECT_EQ(outcome.beep, GetParam().beep);
}

INSTANTIATE_TEST_SUITE_P(Model, Events, testing::ValuesIn(EventSceneCases),
                         [](const testing::TestParamInfo<EventSceneCase>& info) { return std::string(info.param.name); });

// What OK does in each scene (SceneCases.h), the port box holding a port.
class Oks : public testing::TestWithParam<OkSceneCase> {};

// Maps the table's optional OkAction onto DecideOk's OkStep. No action means OK does Nothing.
OkStep StepOf(const std::optional<OkAction>& action)
{
    if (!action) {
        return OkStep::Nothing;
    }
    switch (*action) {
    case OkAction::StartAtPort: return OkStep::StartAtPort;
    case OkAction::Start: return OkStep::Start;
    case OkAction::Show: return OkStep::Show;
    case OkAction::EndProgram: return OkStep::EndProgram;
    }
    // Reached only for a value outside OkAction.
    return OkStep::Nothing;
}

TEST_P(Oks, DecideWhatOkDoes)
{
    const OkSceneCase& c = GetParam();
    // The sequencer can start and the box holds "7", which counts only where OK starts at a port.
    const OkDecision ok = DecideOk(c.scene, true, "7");
    EXPECT_EQ(ok.step, StepOf(c.action));
    EXPECT_EQ(ok.next, c.next);
    if (ok.step == OkStep::StartAtPort) {
        // Only a start at a port carries a port number.
        EXPECT_EQ(ok.port, 7);
    }
    // While the sequencer cannot start, OK does nothing anywhere.
    const OkDecision busy = DecideOk(c.scene, false, "7");
    EXPECT_EQ(busy.step, OkStep::Nothing);
    // A busy OK also leaves the scene unchanged.
    EXPECT_EQ(busy.next, c.scene);
}

INSTANTIATE_TEST_SUITE_P(Model, Oks, testing::ValuesIn(OkSceneCases),
                         [](const testing::TestParamInfo<OkSceneCase>& info) { return std::string(info.param.name); });

// The port box's text on OK in scene 1 (SceneCases.h).
class PortTexts : public testing::TestWithParam<PortTextCase> {};

TEST_P(PortTexts, StartAtTheirPortOrAreOutOfRange)
{
    const PortTextCase& c = GetParam();
    const OkDecision ok = DecideOk(PortEntry, true, c.text);
    // A port of 0 in the table marks text that must be refused as out of range.
    if (c.port != 0) {
        EXPECT_EQ(ok.step, OkStep::StartAtPort);
        EXPECT_EQ(ok.next, Connecting);
        EXPECT_EQ(ok.port, c.port);
    } else {
        EXPECT_EQ(ok.step, OkStep::PortOutOfRange);
        // Refused text keeps the port scene for another try.
        EXPECT_EQ(ok.next, PortEntry);
    }
}

INSTANTIATE_TEST_SUITE_P(Model, PortTexts, testing::ValuesIn(PortTextCases),
                         [](const testing::TestParamInfo<PortTextCase>& info) { return std::string(info.param.name); });

// --- scenarios: what the user meets on the way, step by step ----------------

// What a window does with one step: the scene shown after it, and there what
// Exit and a close request do.
struct Shown {
    Scene scene;
    // Whether the event's outcome sounds.
    bool beep = false;
};

// An outcome without a scene leaves the shown scene in place.
Shown AfterEvent(SeqEvent event, int target, Scene shown)
{
    const EventOutcome outcome = OutcomeOfEvent(event, target);
    return {outcome.scene.value_or(shown), outcome.beep};
}

// Always decides as if the sequencer can start, and keeps only the next scene.
Scene AfterOk(Scene shown, const std::string& portText = "")
{
    return DecideOk(shown, true, portText).next;
}

// A whole update that asks about a downgrade: No at either question tells
// the radio to leave update mode; once writing, a close is refused with the
// warning sound and a request to end from outside is remembered, honoured
// only once the outcome shows, not between the two processors.
TEST(Scenario, ADowngradeWrittenToTheEnd)
{
    // OK in the port scene with "3" starts connecting. Exit there sends nothing to the radio.
    Scene shown = AfterOk(PortEntry, "3");
    EXPECT_EQ(shown, Connecting);
    EXPECT_FALSE(ExitSendsExitCommand(shown));
    // At the downgrade question, Exit must tell the radio to leave update mode.
    shown = AfterEvent(SeqEvent::EvConfirmDowngrade, TargetNone, shown).scene;
    EXPECT_EQ(shown, ConfirmDowngrade);
    EXPECT_TRUE(ExitSendsExitCommand(shown)) << "No to the downgrade leaves the radio in update mode";
    shown = AfterOk(shown);
    EXPECT_EQ(shown, ConfirmUpdate);
    EXPECT_TRUE(ExitSendsExitCommand(shown)) << "No to the start leaves the radio in update mode";
    // Before the writing has begun, a close is still allowed.
    EXPECT_FALSE(DecideClose(shown, false).refused);
    shown = AfterOk(shown);
    EXPECT_EQ(shown, ConnectingToWrite);
    // The processor's writing has begun before its scene shows.
    EXPECT_TRUE(DecideClose(shown, true).refused);

    // Starts empty and is fed only by Arrive below, never by DecideClose.
    EndRequest end;
    // Each processor scene must refuse a close with a beep and hold back a request to end.
    for (const auto& [event, target, scene] : {std::tuple {SeqEvent::EvUpdatingCpu, TargetCpu, WritingCpu},
                                               std::tuple {SeqEvent::EvUpdatingDsp, TargetDsp, WritingDsp}}) {
        const Shown next = AfterEvent(event, target, shown);
        shown = next.scene;
        ASSERT_EQ(shown, scene);
        EXPECT_FALSE(next.beep);
        const CloseDecision close = DecideClose(shown, false);
        EXPECT_TRUE(close.refused) << static_cast<int>(shown);
        EXPECT_TRUE(close.beep) << static_cast<int>(shown);
        EXPECT_TRUE(MakeSceneView(shown).closeRefused);
        // Arrive during the writing returns false but remembers the request.
        EXPECT_FALSE(end.Arrive(shown)) << static_cast<int>(shown);
        EXPECT_TRUE(end.Remembered());
        // The request is not due in WritingCpu either, so the program does not end between the CPU
        // and the DSP.
        EXPECT_FALSE(end.DueAt(shown)) << "ended between the processors";
    }
    // With a request remembered, the note promises that the program ends by itself.
    EXPECT_STREQ(ClosingNoteText(end.Remembered()), "The program ends by itself once the update has ended.");
    shown = AfterEvent(SeqEvent::EvCompleted, TargetDsp, shown).scene;
    EXPECT_EQ(shown, Completed);
    // Completed makes the remembered request due.
    EXPECT_TRUE(end.DueAt(shown));
    EXPECT_FALSE(DecideClose(shown, false).refused);
    EXPECT_FALSE(ExitSendsExitCommand(shown));
    // OK on Completed ends the program without an exit command.
    EXPECT_EQ(DecideOk(shown, true, "").step, OkStep::EndProgram);
}

// A write that fails: the failure sounds, the window may close, a request to
// end that waited is honoured; a close asked for in the window itself during
// the writing is refused and not remembered.
TEST(Scenario, AFailedWriteEndsTheWaitOfARequestToEnd)
{
    // With nothing remembered, the note tells the user to close the window later.
    EXPECT_STREQ(ClosingNoteText(false), "The window can be closed once the writing has ended.");
    EndRequest end;
    Scene shown = AfterEvent(SeqEvent::EvUpdatingCpu, TargetCpu, ConnectingToWrite).scene;
    // true says the CPU writing has begun, so the close is refused.
    EXPECT_TRUE(DecideClose(shown, true).refused);
    EXPECT_FALSE(end.Remembered()) << "a close in the window is not a request to end";
    // Arrive on a writing scene holds the request back, and from here on it is remembered.
    EXPECT_FALSE(end.Arrive(shown));
    // EvRomData for the CPU turns the write into CpuUpdateFailed, with a beep.
    const Shown failed = AfterEvent(SeqEvent::EvRomData, TargetCpu, shown);
    EXPECT_EQ(failed.scene, CpuUpdateFailed);
    EXPECT_TRUE(failed.beep);
    // A failure scene makes the remembered request due, as Completed does.
    EXPECT_TRUE(end.DueAt(failed.scene));
    EXPECT_FALSE(DecideClose(failed.scene, false).refused);
    // After the failure, Exit sends no exit command.
    EXPECT_FALSE(ExitSendsExitCommand(failed.scene));
}

// No answer, then Retry with the port used: Cancel there sends the radio
// nothing; Retry shows the port scene again, which offers the same port.
TEST(Scenario, NoAnswerThenRetryOffersTheSamePort)
{
    // Port text "10" starts connecting.
    const Scene asked = AfterOk(PortEntry, "10");
    const Shown silent = AfterEvent(SeqEvent::EvNoAnswer, TargetNone, asked);
    EXPECT_EQ(silent.scene, NoAnswer);
    EXPECT_TRUE(silent.beep);
    // At NoAnswer, Cancel sends no exit command, and a close is allowed.
    EXPECT_FALSE(ExitSendsExitCommand(silent.scene));
    EXPECT_FALSE(DecideClose(silent.scene, false).refused);
    // OK here is Retry and leads back to the port scene.
    const Scene again = AfterOk(silent.scene);
    EXPECT_EQ(again, PortEntry);
    // With "10" in the box and 10 used, the box keeps "10" rather than the list's first port, "3".
    EXPECT_EQ(PortBoxText("10", {"3", "10"}, 10), "10");
}

TEST(Model, PortBoxOffersTheFirstPortOrOneThenTheNumberUsed)
{
    // Only an empty box asks for the port list.
    EXPECT_TRUE(PortBoxWantsList(""));
    EXPECT_FALSE(PortBoxWantsList("3"));
    // An empty box takes the list's first port, "3". An empty list falls back to the given number,
    // 1.
    EXPECT_EQ(PortBoxText("", {"3", "10"}, 1), "3");
    EXPECT_EQ(PortBoxText("", {}, 1), "1");
    // After Retry: the number of the failed attempt, not the list's first.
    EXPECT_EQ(PortBoxText("3", {"3", "10"}, 10), "10");
}

} // namespace
