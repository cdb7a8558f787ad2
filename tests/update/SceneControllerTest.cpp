// The controller that every window draws, driven as a window drives it:
// whole runs of inputs (the card, presses, Enter and Esc with the focus
// somewhere, requests to end, the sequencer's ticks) against the real
// sequencer and the emulated radio on the in-memory cable, each step with
// what the window is then to show and do.
#include "ExitStatus.h"
#include "RadioSeqFixture.h"
#include "SceneController.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Passed to every controller below. The gauges test expects it as the whole title when nothing is
// being written, and as the end of the title while a processor is written.
constexpr const char* Title = "RX-77NOVA Firm Update";
// Expected note when a close from the window, or a press of the second button, is refused during
// the writing before any request to end has been remembered, as in the RefusedClosesWhileWriting
// run.
constexpr const char* CanCloseLater = "The window can be closed once the writing has ended.";
// Expected note once a request to end from outside or from the session has been remembered during
// the writing. A later close from the window then gets this note too, not CanCloseLater.
constexpr const char* EndsByItself = "The program ends by itself once the update has ended.";
// Expected note when a stop from the terminal comes while a processor is written. On the card the
// same request stops the program instead.
constexpr const char* NotPaused = "Not paused: a processor is being written, and the writing cannot be paused.";

// What the user, the system or the radio does.
enum class Do {
    // Calls OpenCard, which draws the card. The card can be drawn again later without changing the
    // main window's scene, as the last test shows.
    OpenCard,
    Press1,          // the first button (OK, Yes, Retry) by the mouse
    Press2,          // the second (Exit, No, Cancel)
    // Enter goes to Key with the step's focus and port text, so the same key presses the first
    // button, the second, or nothing, depending on the focus.
    Enter,           // with the step's focus and port text
    Escape,
    CloseWindow,     // the window's own close box
    SessionAsks,     // the session asks whether it may end
    EndFromOutside,  // SIGTERM, Ctrl+C
    StopFromTerminal,  // Ctrl+Z, SIGTSTP
    // Handled by the fixture's tick loop rather than by a single controller call.
    RunToNextScene,  // the sequencer's ticks until a scene is drawn or the program ends
    // Handled by the fixture alone. The controller is not called, so such a step expects an empty
    // reaction.
    PowerCycle,      // the owner switches the radio off and on in update mode
};

// A step and what the window is to show and do after it. Every field is
// checked at every step: the defaults say "nothing of that kind".
struct Step {
    Do action;
    // Compared with controller.Shown(), and also with the drawn view's own scene whenever a view
    // was drawn.
    Scene scene;                       // on show afterwards
    // Read only by Enter and Escape steps. Presses and the other actions ignore it.
    FocusAt focus = FocusAt::None;
    // Handed to Press and Key as the port box's content. An empty string stands for a box left
    // blank.
    const char* portText = "";
    SceneBeep beep = SceneBeep::None;
    // Checked against endStatus only when the reaction ends the program. Otherwise the check
    // compares -1.
    int end = -1;                      // the status the program ends with; -1: it goes on
    // A non-null note also makes the step expect reaction.refused.
    const char* note = nullptr;        // the closing note shown
    bool portError = false;            // the port number's error box
    bool started = false;              // the sequencer was started
    bool mainWindow = false;           // the card gave way to the main window
    // Means reaction.view holds a value. A step that draws nothing, such as a refused press,
    // leaves it false.
    bool drawn = false;                // a scene was drawn anew
    const char* endLine = "";          // said on standard error before the end
    bool stops = false;                // the program stops as a stop from the terminal stops it
};

// One parameter of ControllerRun. It holds a radio setup and steps replayed in order. The radio's
// state is checked after the last step run.
struct Scenario {
    const char* name;
    RadioOptions radio;
    std::vector<Step> steps;
    // The radio's report afterwards: blocks written (-1: not checked), both
    // flashes equal to the images, still in update mode.
    int blocksWritten = -1;
    // Checked only when true. False does not assert that the flashes differ.
    bool flashesEqual = false;
    // Compared in every run. Runs that end without a No at a question or a finished write keep the
    // default true, like a No on the card or a failed write.
    bool inUpdateMode = true;
};

// Lets gtest print a parameter by its name in failure messages instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Scenario& scenario)
{
    return out << scenario.name;
}

// A radio that stays silent at "ident". The runs using it reach the NoAnswer scene.
RadioOptions Silent()
{
    RadioOptions options;
    options.faults = {Fault {"ident", FaultKind::Silent}};
    return options;
}

// Both processors report the same firmware, so the run reaches NotNeeded with nothing written.
RadioOptions UpToDate()
{
    RadioOptions options;
    options.cpu = CpuFirmware::Same;
    options.dsp = DspFirmware::Same;
    return options;
}

// The radio falls silent at "cpu.block 20", after the CPU writing has begun, so the runs reach
// CpuUpdateFailed.
RadioOptions FailsInCpuData()
{
    RadioOptions options;
    options.faults = {Fault {"cpu.block 20", FaultKind::Silent}};
    return options;
}

// A newer CPU makes the controller ask the downgrade question before the start question.
RadioOptions NewerCpu()
{
    RadioOptions options;
    options.cpu = CpuFirmware::Newer;
    options.dsp = DspFirmware::Same;
    return options;
}

// The DSP is left at the default while the CPU matches. Runs with this setup go from
// ConnectingToWrite straight to WritingDsp, without WritingCpu.
RadioOptions OnlyDspOld()
{
    RadioOptions options;
    options.cpu = CpuFirmware::Same;
    return options;
}

// The first steps of every main-window run: the card agreed to, COM5 given.
std::vector<Step> ToConnecting(std::vector<Step> rest)
{
    // Enter on Button1 accepts the card and brings up the main window. Enter in the port box
    // holding "5" starts the sequencer, so every run built on this prefix has already started it
    // once.
    std::vector<Step> steps {
        {.action = Do::OpenCard, .scene = Scene::Opening, .drawn = true},
        {.action = Do::Enter, .scene = Scene::PortEntry, .focus = FocusAt::Button1, .mainWindow = true, .drawn = true},
        {.action = Do::Enter, .scene = Scene::Connecting, .focus = FocusAt::PortBox, .portText = "5", .started = true,
         .drawn = true},
    };
    // The caller's steps follow the shared prefix in their given order.
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

// ... and on to the writing of the main processor.
std::vector<Step> ToWritingCpu(std::vector<Step> rest)
{
    // Enter on Button1 at the start question starts the sequencer a second time, for the write,
    // before the CPU scene comes.
    std::vector<Step> steps = ToConnecting({
        {.action = Do::RunToNextScene, .scene = Scene::ConfirmUpdate, .drawn = true},
        {.action = Do::Enter, .scene = Scene::ConnectingToWrite, .focus = FocusAt::Button1, .started = true,
         .drawn = true},
        {.action = Do::RunToNextScene, .scene = Scene::WritingCpu, .drawn = true},
    });
    // Appended after the nested prefix, so the full run is six shared steps followed by the
    // caller's.
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

// Built once, on the first call.
const std::vector<Scenario>& Scenarios()
{
    // Each run gets a fresh radio and sequencer. Steps after the one that ends the program are
    // never run, so each run's last step carries the expected end.
    static const std::vector<Scenario> scenarios {
        {.name = "KeyboardAloneUpdatesBothProcessors",
         .radio = RadioOptions {},
         .steps = ToWritingCpu({
             {.action = Do::RunToNextScene, .scene = Scene::WritingDsp, .drawn = true},
             {.action = Do::RunToNextScene, .scene = Scene::Completed, .drawn = true},
             {.action = Do::Enter, .scene = Scene::Completed, .focus = FocusAt::Button1, .end = ExitStatus::Done},
         }),
         .flashesEqual = true, .inUpdateMode = false},
        {.name = "EnterOnNoAtTheStartQuestionDeclines",
         .radio = RadioOptions {},
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmUpdate, .drawn = true},
             {.action = Do::Enter, .scene = Scene::ConfirmUpdate, .focus = FocusAt::Button2, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0, .inUpdateMode = false},
        {.name = "EnterOnNoAtTheDowngradeQuestionDeclines",
         .radio = NewerCpu(),
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmDowngrade, .drawn = true},
             {.action = Do::Enter, .scene = Scene::ConfirmDowngrade, .focus = FocusAt::Button2,
              .end = ExitStatus::Done},
         }),
         .blocksWritten = 0, .inUpdateMode = false},
        {.name = "DowngradeAgreedAsksTheStartQuestion",
         .radio = NewerCpu(),
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmDowngrade, .drawn = true},
             {.action = Do::Enter, .scene = Scene::ConfirmUpdate, .focus = FocusAt::Button1, .drawn = true},
             {.action = Do::Press2, .scene = Scene::ConfirmUpdate, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0, .inUpdateMode = false},
        {.name = "EnterOnNoOnTheCardDeclines",
         .radio = RadioOptions {},
         .steps = {
             {.action = Do::OpenCard, .scene = Scene::Opening, .drawn = true},
             {.action = Do::Enter, .scene = Scene::Opening, .focus = FocusAt::Button2, .end = ExitStatus::Done},
         },
         .blocksWritten = 0},
        {.name = "EnterAwayFromTheCardsButtonsPressesNothing",
         .radio = RadioOptions {},
         .steps = {
             {.action = Do::OpenCard, .scene = Scene::Opening, .drawn = true},
             {.action = Do::Enter, .scene = Scene::Opening, .focus = FocusAt::None},
             {.action = Do::Escape, .scene = Scene::Opening, .focus = FocusAt::Button1, .end = ExitStatus::Done},
         }},
        {.name = "EscDoesNothingInTheMainWindow",
         .radio = RadioOptions {},
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmUpdate, .drawn = true},
             {.action = Do::Escape, .scene = Scene::ConfirmUpdate, .focus = FocusAt::Button2},
             {.action = Do::Press2, .scene = Scene::ConfirmUpdate, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0, .inUpdateMode = false},
        {.name = "PortNumbersOutOfRangeAreRefused",
         .radio = RadioOptions {},
         .steps = {
             {.action = Do::OpenCard, .scene = Scene::Opening, .drawn = true},
             {.action = Do::Press1, .scene = Scene::PortEntry, .mainWindow = true, .drawn = true},
             {.action = Do::Enter, .scene = Scene::PortEntry, .focus = FocusAt::PortBox, .portText = "0",
              .portError = true},
             {.action = Do::Enter, .scene = Scene::PortEntry, .focus = FocusAt::None, .portText = "257",
              .portError = true},
             {.action = Do::Press1, .scene = Scene::PortEntry, .portText = "x5", .portError = true},
             {.action = Do::Enter, .scene = Scene::PortEntry, .focus = FocusAt::Button2, .portText = "5",
              .end = ExitStatus::Done},
         },
         .blocksWritten = 0},
        {.name = "NoAnswerOffersRetryThenCancel",
         .radio = Silent(),
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::NoAnswer, .beep = SceneBeep::CriticalStop, .drawn = true},
             {.action = Do::Enter, .scene = Scene::PortEntry, .focus = FocusAt::Button1, .drawn = true},
             {.action = Do::PowerCycle, .scene = Scene::PortEntry},
             {.action = Do::Enter, .scene = Scene::Connecting, .focus = FocusAt::PortBox, .portText = "5",
              .started = true, .drawn = true},
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmUpdate, .drawn = true},
             {.action = Do::Press2, .scene = Scene::ConfirmUpdate, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0, .inUpdateMode = false},
        {.name = "AMissingPortCannotBeAccessed",
         .radio = RadioOptions {},
         .steps = {
             {.action = Do::OpenCard, .scene = Scene::Opening, .drawn = true},
             {.action = Do::Press1, .scene = Scene::PortEntry, .mainWindow = true, .drawn = true},
             {.action = Do::Press1, .scene = Scene::Connecting, .portText = "9", .started = true, .drawn = true},
             {.action = Do::RunToNextScene, .scene = Scene::PortUnavailable, .beep = SceneBeep::CriticalStop,
              .drawn = true},
             {.action = Do::EndFromOutside, .scene = Scene::PortUnavailable, .end = 10},
         },
         .blocksWritten = 0},
        {.name = "EqualVersionsNeedNothing",
         .radio = UpToDate(),
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::NotNeeded, .drawn = true},
             {.action = Do::Enter, .scene = Scene::NotNeeded, .focus = FocusAt::None, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0, .inUpdateMode = false},
        {.name = "ACloseWhileConnectingToWriteEnds",
         .radio = OnlyDspOld(),
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmUpdate, .drawn = true},
             {.action = Do::Press1, .scene = Scene::ConnectingToWrite, .started = true, .drawn = true},
             {.action = Do::CloseWindow, .scene = Scene::ConnectingToWrite, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0},
        {.name = "RefusedClosesWhileWriting",
         .radio = OnlyDspOld(),
         .steps = ToConnecting({
             {.action = Do::RunToNextScene, .scene = Scene::ConfirmUpdate, .drawn = true},
             {.action = Do::Press1, .scene = Scene::ConnectingToWrite, .started = true, .drawn = true},
             {.action = Do::RunToNextScene, .scene = Scene::WritingDsp, .drawn = true},
             {.action = Do::CloseWindow, .scene = Scene::WritingDsp, .beep = SceneBeep::Warning,
              .note = CanCloseLater},
             {.action = Do::Press1, .scene = Scene::WritingDsp},
             {.action = Do::Press2, .scene = Scene::WritingDsp, .beep = SceneBeep::Warning,
              .note = CanCloseLater},
             {.action = Do::Enter, .scene = Scene::WritingDsp, .focus = FocusAt::None},
             {.action = Do::StopFromTerminal, .scene = Scene::WritingDsp, .beep = SceneBeep::Warning,
              .note = NotPaused},
             {.action = Do::EndFromOutside, .scene = Scene::WritingDsp, .beep = SceneBeep::Warning,
              .note = EndsByItself},
             {.action = Do::CloseWindow, .scene = Scene::WritingDsp, .beep = SceneBeep::Warning,
              .note = EndsByItself},
             {.action = Do::RunToNextScene, .scene = Scene::Completed, .end = ExitStatus::Done, .drawn = true,
              .endLine = "Firmware updating is completed."},
         }),
         .flashesEqual = true, .inUpdateMode = false},
        {.name = "TheSessionsEndWaitsForAFailedWrite",
         .radio = FailsInCpuData(),
         .steps = ToWritingCpu({
             {.action = Do::SessionAsks, .scene = Scene::WritingCpu, .beep = SceneBeep::Warning,
              .note = EndsByItself},
             {.action = Do::RunToNextScene, .scene = Scene::CpuUpdateFailed, .beep = SceneBeep::CriticalStop,
              .end = 15, .drawn = true,
              .endLine = "Firmware of CPU updating failed. Detach the battery pack, then reattach it and try again "
                         "to update."},
         })},
        {.name = "AFailedWriteWaitsForOk",
         .radio = FailsInCpuData(),
         .steps = ToWritingCpu({
             {.action = Do::RunToNextScene, .scene = Scene::CpuUpdateFailed, .beep = SceneBeep::CriticalStop,
              .drawn = true},
             {.action = Do::SessionAsks, .scene = Scene::CpuUpdateFailed},
             {.action = Do::Escape, .scene = Scene::CpuUpdateFailed, .focus = FocusAt::Button1},
             {.action = Do::Enter, .scene = Scene::CpuUpdateFailed, .focus = FocusAt::Button1,
              .end = ExitStatus::Done},
         })},
        {.name = "AnEndFromOutsideBeforeAnyWriteEndsWithItsOwnStatus",
         .radio = RadioOptions {},
         .steps = {
             {.action = Do::OpenCard, .scene = Scene::Opening, .drawn = true},
             {.action = Do::StopFromTerminal, .scene = Scene::Opening, .stops = true},
             {.action = Do::SessionAsks, .scene = Scene::Opening},
             {.action = Do::EndFromOutside, .scene = Scene::Opening, .end = ExitStatus::Signalled},
         },
         .blocksWritten = 0},
        {.name = "OkDoesNothingWhereItIsHiddenAndExitEndsAnyway",
         .radio = Silent(),
         .steps = ToConnecting({
             {.action = Do::Press1, .scene = Scene::Connecting},
             {.action = Do::Enter, .scene = Scene::Connecting, .focus = FocusAt::PortBox, .portText = "5"},
             {.action = Do::RunToNextScene, .scene = Scene::NoAnswer, .beep = SceneBeep::CriticalStop, .drawn = true},
             {.action = Do::Press2, .scene = Scene::NoAnswer, .end = ExitStatus::Done},
         }),
         .blocksWritten = 0},
    };
    return scenarios;
}

// Parameterised by Scenario. The fixture supplies the radio, the sequencer seq, and the Rest,
// PowerCycle and Report helpers used below.
class ControllerRun : public RadioSeqFixture, public testing::WithParamInterface<Scenario> {
protected:
    // The ticks of the window's worker until the controller draws a scene
    // or ends the program; the radio's own time-outs bound every wait.
    Reaction RunToNextScene(SceneController& controller)
    {
        // Twenty million ticks bound the loop, so a run that never draws fails instead of hanging.
        for (long tick = 0; tick < 20'000'000; ++tick) {
            // The state before the tick lets the loop tell Rest whether this tick moved the
            // sequencer.
            const SeqState before = seq->GetState();
            Reaction reaction = controller.Tick();
            // Reactions with neither a view nor an end are dropped, so a step never sees what an
            // in-between tick returned.
            if (reaction.view || reaction.end) {
                return reaction;
            }
            Rest(seq->GetState() != before);
        }
        // This failure is non-fatal. The empty reaction returned next also fails the step's own
        // checks.
        ADD_FAILURE() << "no scene came";
        return {};
    }

    // Turns one step into exactly one controller call, except RunToNextScene, which loops over
    // ticks, and PowerCycle, which leaves the controller alone.
    Reaction Apply(SceneController& controller, const Step& step)
    {
        switch (step.action) {
        case Do::OpenCard:
            return controller.OpenCard();
        case Do::Press1:
            // A mouse press carries the port box text as it stands, with no focus involved.
            return controller.Press(SceneControl::Button1, step.portText);
        case Do::Press2:
            return controller.Press(SceneControl::Button2, step.portText);
        case Do::Enter:
            return controller.Key(SceneKey::Enter, step.focus, step.portText);
        case Do::Escape:
            return controller.Key(SceneKey::Escape, step.focus, step.portText);
        case Do::CloseWindow:
            // The three askers differ only in EndAsker. The runs show Window refused with
            // CanCloseLater during the writing, while Session and Outside are remembered and get
            // EndsByItself.
            return controller.AskEnd(EndAsker::Window);
        case Do::SessionAsks:
            return controller.AskEnd(EndAsker::Session);
        case Do::EndFromOutside:
            return controller.AskEnd(EndAsker::Outside);
        case Do::StopFromTerminal:
            // A stop from the terminal goes to AskPause, not AskEnd. It stops the program on the
            // card and is refused while writing.
            return controller.AskPause();
        case Do::RunToNextScene:
            return RunToNextScene(controller);
        case Do::PowerCycle:
            PowerCycle();
            return {};
        }
        // Reached only for a value outside Do. It returns an empty reaction.
        return {};
    }
};

// Replays one scenario, checks every field of every reaction, then checks the radio's report.
TEST_P(ControllerRun, EachStepShowsAndDoesWhatItShould)
{
    const Scenario& scenario = GetParam();
    // The radio starts before the sequencer is made, and the controller is built on *seq.
    StartRadio(scenario.radio);
    MakeSequencer();
    SceneController controller(*seq, Title);
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        // Adds the step index to any failure message from the checks below.
        SCOPED_TRACE("step " + std::to_string(i));
        const Reaction reaction = Apply(controller, step);
        EXPECT_EQ(controller.Shown(), step.scene);
        EXPECT_EQ(reaction.beep, step.beep);
        // A reaction that does not end maps to -1, matching the Step default.
        EXPECT_EQ(reaction.end ? reaction.endStatus : -1, step.end);
        // Both sides fall back to the empty string, so an absent note on either side compares as
        // empty.
        EXPECT_EQ(reaction.closingNote.value_or(""), std::string(step.note ? step.note : ""));
        EXPECT_EQ(reaction.portOutOfRange, step.portError);
        EXPECT_EQ(reaction.started, step.started);
        EXPECT_EQ(reaction.showMainWindow, step.mainWindow);
        EXPECT_EQ(reaction.view.has_value(), step.drawn);
        EXPECT_EQ(reaction.endLine, step.endLine);
        EXPECT_EQ(reaction.stop, step.stops);
        // A refusal is told by its note, and only a refusal has one.
        EXPECT_EQ(reaction.refused, step.note != nullptr);
        // Only a drawn step has a view whose own scene can be checked.
        if (reaction.view) {
            EXPECT_EQ(reaction.view->scene, step.scene);
        }
        // Later steps would act on an ended program, so the loop stops at the first end or fatal
        // failure.
        if (reaction.end || HasFatalFailure()) {
            break;
        }
    }
    // Read after the loop, so the report covers the whole run, including an exit command sent at
    // the final step.
    const RadioReport report = Report();
    if (scenario.blocksWritten >= 0) {
        EXPECT_EQ(report.blocksWritten, scenario.blocksWritten) << FormatReport(report);
    }
    if (scenario.flashesEqual) {
        ExpectFlashesEqualImages();
    }
    // Unlike the two checks above, this one is made in every run.
    EXPECT_EQ(report.inUpdateMode, scenario.inUpdateMode) << FormatReport(report);
}

// Each test is named after its scenario. gtest requires these names to be unique and made only of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, ControllerRun, testing::ValuesIn(Scenarios()),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

// What the window shows beside the scene, through a whole write: the title
// carries the percentage exactly while a processor is written, and OK can
// be pressed only where the sequencer can start.
class ControllerGauges : public RadioSeqFixture {};

// Drives the whole write by hand, answering the start question, and samples the gauges after every
// tick.
TEST_F(ControllerGauges, TitleAndOkFollowTheWrite)
{
    // Only the DSP is old, so a single processor is written.
    StartRadio(OnlyDspOld());
    MakeSequencer();
    SceneController controller(*seq, Title);
    controller.OpenCard();
    // Without port text this press takes the card's Yes and opens the port scene, where OK is
    // enabled.
    controller.Press(SceneControl::Button1);
    EXPECT_TRUE(controller.CurrentGauges().okEnabled);
    // Asserted, so a run that does not start fails here instead of looping.
    ASSERT_EQ(controller.Press(SceneControl::Button1, "5").started, true);
    int highest = 0;
    bool titledWhileWriting = true;
    bool okWhileWriting = false;
    // The loop stops at Completed or after twenty million ticks. The assert after the loop catches
    // the latter.
    for (long tick = 0; tick < 20'000'000 && controller.Shown() != Scene::Completed; ++tick) {
        const SeqState before = seq->GetState();
        const Reaction reaction = controller.Tick();
        // Answering Yes lets the write go on. Without it the loop would wait at the question until
        // the bound.
        if (reaction.view && reaction.view->scene == Scene::ConfirmUpdate) {
            controller.Key(SceneKey::Enter, FocusAt::Button1);
        }
        const Gauges gauges = controller.CurrentGauges();
        if (gauges.writing) {
            highest = std::max(highest, gauges.progress);
            // "% - " at index 3 means the percentage takes three right-aligned characters, as in "
            // 50% - " in the model test.
            titledWhileWriting = titledWhileWriting && gauges.title.find("% - ") == 3 && gauges.title.ends_with(Title);
            // One enabled OK seen during the writing sets this for good.
            okWhileWriting = okWhileWriting || gauges.okEnabled;
        } else {
            // Outside the writing the title must be exactly Title, with no percentage.
            EXPECT_EQ(gauges.title, Title);
        }
        Rest(seq->GetState() != before);
    }
    ASSERT_EQ(controller.Shown(), Scene::Completed);
    // Progress tops out at 255, which the title shows as 100%.
    EXPECT_EQ(highest, 255);
    EXPECT_TRUE(titledWhileWriting);
    EXPECT_FALSE(okWhileWriting);
    EXPECT_FALSE(controller.CurrentGauges().writing);
}

// A port that cannot be opened: its scene gives the cause the program found
// as a line after the checklist, and a failure scene is an alert.
TEST_F(ControllerGauges, APortThatCannotOpenSaysWhyAsAnAlert)
{
    StartRadio(RadioOptions {});
    MakeSequencer();
    SceneController controller(*seq, Title);
    // ShowMain opens the main window directly, without the card.
    controller.ShowMain();
    // As in AMissingPortCannotBeAccessed, port 9 leads to PortUnavailable.
    controller.Press(SceneControl::Button1, "9");
    std::optional<SceneView> shown;
    // The first drawn view ends the loop. Each tick is followed by Rest(true).
    for (long tick = 0; tick < 1'000'000 && !shown; ++tick) {
        Reaction reaction = controller.Tick();
        shown = reaction.view;
        Rest(true);
    }
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->scene, Scene::PortUnavailable);
    EXPECT_TRUE(shown->alert);
    ASSERT_FALSE(shown->lines.empty());
    // The last line is the found cause, set apart from the checklist's notice lines.
    EXPECT_FALSE(shown->lines.back().notice);
    // The cause must name the port as COM9.
    EXPECT_NE(shown->lines.back().text.find("COM9"), std::string::npos) << shown->lines.back().text;
}

} // namespace

namespace {

// The card drawn again (at another resolution) while the main window shows
// its scenes: the card's view, and the main window's scene stays.
TEST_F(ControllerGauges, TheCardDrawnAgainLeavesTheSceneOnShow)
{
    StartRadio(RadioOptions {});
    MakeSequencer();
    SceneController controller(*seq, Title);
    controller.OpenCard();
    // Takes the card's Yes, so the main window shows PortEntry before the card is drawn again.
    controller.Press(SceneControl::Button1);
    // Drawing the card again returns the card's view but must change neither Shown nor
    // CurrentView.
    const Reaction again = controller.OpenCard();
    ASSERT_TRUE(again.view);
    EXPECT_EQ(again.view->scene, Scene::Opening);
    EXPECT_EQ(controller.Shown(), Scene::PortEntry);
    EXPECT_EQ(controller.CurrentView().scene, Scene::PortEntry);
}

} // namespace
