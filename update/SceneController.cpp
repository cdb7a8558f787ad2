#include "SceneController.h"

#include "CloseRule.h"
#include "ExitStatus.h"
#include "OpenCause.h"
#include "SeqDriver.h"
#include "WriteOutcome.h"
#include "clsMainSeq.h"

#include <climits>
#include <utility>

SceneController::SceneController(clsMainSeq& seq, std::string title) : sequencer(seq), appTitle(std::move(title))
{
}

// Whoever asks, the program may not end while the radio is half-written:
// the scene says so for the writing scenes, the sequencer for the moments
// around them.
bool SceneController::Writing() const
{
    return !CanClose(scene) || sequencer.IsInProgress();
}

SceneView SceneController::ViewOf(Scene shown) const
{
    return MakeSceneView(shown, FactsFor(shown, sequencer.GetWriteTime(), [this] {
        return OpenCauseText(sequencer.GetPort(), sequencer.GetOpenFailure(), sequencer.GetOpenError());
    }));
}

Reaction SceneController::Present(Scene next)
{
    scene = next;
    Reaction reaction;
    reaction.view = ViewOf(next);
    return reaction;
}

// The card is the program's first scene; drawn again later (at another
// resolution, say) it leaves the scene on show as it is.
Reaction SceneController::OpenCard()
{
    Reaction reaction;
    reaction.view = ViewOf(Scene::Opening);
    return reaction;
}

Reaction SceneController::ShowMain()
{
    return Present(Scene::PortEntry);
}

Reaction SceneController::ShowForGallery(Scene shown)
{
    return Present(shown);
}

Reaction SceneController::Press(SceneControl button, const std::string& portText)
{
    switch (button) {
    case SceneControl::Button1:
        if (scene == Scene::Opening) {
            Reaction reaction = Present(Scene::PortEntry);
            reaction.showMainWindow = true;
            return reaction;
        }
        return PressOk(portText);  // nothing where OK has no part
    case SceneControl::Button2:
        return PressExit();
    case SceneControl::None:
        break;
    }
    return {};
}

Reaction SceneController::Key(SceneKey key, FocusAt focus, const std::string& portText)
{
    if (key == SceneKey::Escape) {
        // The card's "No" is its cancel button; the main window has none.
        return scene == Scene::Opening ? Press(SceneControl::Button2) : Reaction {};
    }
    return Press(EnterPresses(focus), portText);
}

SceneControl SceneController::EnterPresses(FocusAt focus) const
{
    switch (focus) {
    case FocusAt::Button1:
        return SceneControl::Button1;
    case FocusAt::Button2:
        return SceneControl::Button2;
    case FocusAt::PortBox:
    case FocusAt::None:
        break;
    }
    // Enter away from the buttons presses the window's default button: the
    // main window's OK; the card has none.
    return MakeSceneView(scene).enterDefault;
}

Reaction SceneController::PressOk(const std::string& portText)
{
    const OkDecision ok = DecideOk(scene, sequencer.CanStart(), portText);
    Reaction reaction;
    switch (ok.step) {
    case OkStep::Nothing:
        return reaction;
    case OkStep::EndProgram:
        return EndNow(ExitStatus::Done);
    case OkStep::PortOutOfRange:
        reaction.portOutOfRange = true;
        return reaction;
    case OkStep::StartAtPort:
        sequencer.SetPort(ok.port);
        sequencer.StartUpdate();
        reaction = Present(ok.next);
        reaction.started = true;
        return reaction;
    case OkStep::Start:
        sequencer.StartUpdate();
        reaction = Present(ok.next);
        reaction.started = true;
        return reaction;
    case OkStep::Show:
        return Present(ok.next);
    }
    return reaction;
}

// Exit ends the program in every scene, as a close does: never while a
// processor is written.
Reaction SceneController::PressExit()
{
    if (Writing()) {
        return Refuse();
    }
    if (ExitSendsExitCommand(scene)) {
        sequencer.SendExit();
    }
    return EndNow(ExitStatus::Done);
}

Reaction SceneController::EndNow(int status)
{
    Reaction reaction;
    reaction.end = true;
    reaction.endStatus = status;
    return reaction;
}

// The warning sound and a line that says when the program can end.
Reaction SceneController::Refuse()
{
    Reaction reaction;
    reaction.beep = SceneBeep::Warning;
    reaction.closingNote = ClosingNoteText(endRequest.Remembered());
    reaction.refused = true;
    return reaction;
}

Reaction SceneController::AskEnd(EndAsker asker)
{
    const bool writing = Writing();
    switch (asker) {
    case EndAsker::Window:
        // Refused without being remembered: its user closes it later.
        return writing ? Refuse() : EndNow(ExitStatus::Done);
    case EndAsker::Session:
        // Allowed, the session itself ends the program.
        return endRequest.Arrive(writing) ? Reaction {} : Refuse();
    case EndAsker::Outside:
        if (!endRequest.Arrive(writing)) {
            return Refuse();
        }
        // On an outcome scene the outcome is the status; before any
        // outcome the request itself is.
        const int outcome = ExitStatusOfScene(scene);
        return EndNow(outcome >= 0 ? outcome : ExitStatus::Signalled);
    }
    return {};
}

Reaction SceneController::AskPause()
{
    if (!Writing()) {
        Reaction reaction;
        reaction.stop = true;
        return reaction;
    }
    Reaction reaction = Refuse();
    reaction.closingNote = PauseRefusedText;
    return reaction;
}

Reaction SceneController::Tick()
{
    const SeqEvent code = sequencer.Step();
    if (code == SeqEvent::EvNone) {
        return {};
    }
    Reaction reaction = Event(code, sequencer.GetTarget());
    sequencer.ClearEvent();
    return reaction;
}

Reaction SceneController::Event(SeqEvent code, int target)
{
    const EventOutcome outcome = OutcomeOfEvent(code, target);
    if (!outcome.scene) {
        return {};
    }
    Reaction reaction = Present(*outcome.scene);
    if (outcome.beep) {
        reaction.beep = SceneBeep::CriticalStop;
    }
    // A request to end waited for the update's outcome: said as the display
    // loss says it, and the end comes without OK.
    if (endRequest.DueAt(scene)) {
        const WriteOutcome write = OutcomeOfWrite(code, target);
        reaction.end = true;
        reaction.endStatus = write.status;
        reaction.endLine = write.text;
    }
    return reaction;
}

Gauges SceneController::CurrentGauges() const
{
    Gauges gauges;
    gauges.progress = sequencer.GetProgress();
    gauges.title = WindowTitle(sequencer.IsInProgress(), gauges.progress, appTitle);
    gauges.okEnabled = sequencer.CanStart();
    gauges.writing = sequencer.IsInProgress();
    return gauges;
}

int SceneController::FinishWithoutWindows(const std::string& programName,
                                          const std::function<void(const std::string&)>& say)
{
    if (!sequencer.IsInProgress()) {
        say(programName + ": the display connection was lost; no firmware was being written.");
        return ExitStatus::DisplayLost;
    }
    say(programName
        + ": the display connection was lost while the radio's firmware is written; "
          "the writing goes on without windows.");
    // The sequencer's own time-outs end every write, so no limit of ours.
    SeqDriver driver(sequencer);
    driver.RunUntil([this] { return !sequencer.IsInProgress(); }, INT_MAX);
    const SeqRecord last = driver.Records().empty() ? SeqRecord {} : driver.Records().back();
    driver.Tick();  // the resting state it is now in closes the port
    const WriteOutcome outcome = OutcomeOfWrite(last.event, last.target);
    say(programName + ": " + outcome.text);
    return outcome.status;
}
