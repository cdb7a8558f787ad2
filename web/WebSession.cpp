/*
 * Turns the page's calls into the scene controller's calls and answers each with one JSON text for
 * the page's script to draw. The constructor loads the built-in text catalogue and checks it, then
 * builds the sequencer with a browser sleep as its hold, then the controller on that sequencer.
 * Every answer goes through Answer: the current gauges always, then the reaction or null, with the
 * scene's view built by ViewJson. Tick answers null when the controller's reaction carries nothing
 * for the page.
 */
#include "WebSession.h"

#include "FirmImages.h"
#include "JsonText.h"
#include "OvlTable.h"
#include "SceneSpeech.h"
#include "Targets.h"
#include "VersionCheck.h"

#include <emscripten.h>

#include <cstdio>

namespace {

// The page's title while nothing is written, as the windows' caption.
constexpr const char* OvlMarkerKey = "Sys_Ovl";

const char* BeepName(SceneBeep beep)
{
    switch (beep) {
    case SceneBeep::CriticalStop:
        return "critical";
    case SceneBeep::Warning:
        return "warning";
    case SceneBeep::None:
        break;
    }
    return "none";
}

const char* ControlName(SceneControl control)
{
    switch (control) {
    case SceneControl::Button1:
        return "button1";
    case SceneControl::Button2:
        return "button2";
    case SceneControl::None:
        break;
    }
    return "none";
}

// A colour as CSS writes it: the low byte is red.
std::string CssColor(uint32_t color)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", color & 0xFFu, (color >> 8) & 0xFFu, (color >> 16) & 0xFFu);
    return text;
}

// The Flush's settle time, waited in the browser without holding its loop.
void PageHold(int ms)
{
    emscripten_sleep(static_cast<unsigned>(ms));
}

} // namespace

WebSession::WebSession()
{
    catalogue.SetLines(OvlTable, OvlTableCount);
    // The marker key must read back as "OVL"; any other text means the table did not load as
    // expected, and Fatal then reports it to the page.
    if (catalogue.GetText(OvlMarkerKey, 0) != "OVL") {
        fatal = "The built-in text catalogue is damaged.";
    }
    // The sequencer is built before the controller, which takes a reference to it. The header
    // declares sequencer before controller, so the controller is destroyed first.
    SeqPlatform platform;
    platform.hold = PageHold;
    sequencer = std::make_unique<clsMainSeq>(BuiltInFirmware(), std::move(platform));
    controller = std::make_unique<SceneController>(*sequencer, catalogue.GetText("Sys_AppTitle", 0));
}

WebSession::~WebSession() = default;

std::string WebSession::About()
{
    return JsonText()
        .Field("title", catalogue.GetText("Sys_AppTitle", 0))
        .Field("program", RX_VERSION)
        .Field("cpu", ImageVersion(TargetCpu, BuiltInFirmware()))
        .Field("dsp", ImageVersion(TargetDsp, BuiltInFirmware()))
        .Done();
}

std::string WebSession::OpenCard()
{
    const Reaction reaction = controller->OpenCard();
    return Answer(&reaction);
}

std::string WebSession::Press(SceneControl button, const std::string& portText)
{
    const Reaction reaction = controller->Press(button, portText);
    return Answer(&reaction);
}

std::string WebSession::Key(SceneKey key, FocusAt focus, const std::string& portText)
{
    const Reaction reaction = controller->Key(key, focus, portText);
    return Answer(&reaction);
}

std::string WebSession::AskEnd()
{
    const Reaction reaction = controller->AskEnd(EndAsker::Window);
    return Answer(&reaction);
}

std::string WebSession::Tick()
{
    const Reaction reaction = controller->Tick();
    // A reaction with none of these set changes nothing on the page. started and refused are not
    // checked, so a reaction with only those set is also answered as null.
    const bool nothing = !reaction.view && reaction.beep == SceneBeep::None && !reaction.closingNote
        && !reaction.end && !reaction.showMainWindow && !reaction.portOutOfRange;
    return Answer(nothing ? nullptr : &reaction);
}

int WebSession::TickWaitMs() const
{
    return sequencer->TickWaitMs();
}

std::string WebSession::ViewJson(const SceneView& view) const
{
    std::string lines = "[";
    for (const SceneLine& line : view.lines) {
        // The text starts as "[", so a size above one means an element is already there and needs
        // a comma before the next one.
        if (lines.size() > 1) {
            lines += ',';
        }
        lines += JsonText()
                     .Field("text", line.text)
                     .Field("color", CssColor(line.color))
                     .Field("emphasis", line.emphasis)
                     .Field("notice", line.notice)
                     .Done();
    }
    lines += "]";
    // Which button Enter presses with the focus at each place, so that the
    // page knows when Enter presses OK in scene 1 and the chooser comes first.
    const std::string enterPresses = JsonText()
                                         .Field("none", ControlName(controller->EnterPresses(FocusAt::None)))
                                         .Field("button1", ControlName(controller->EnterPresses(FocusAt::Button1)))
                                         .Field("button2", ControlName(controller->EnterPresses(FocusAt::Button2)))
                                         .Field("portBox", ControlName(controller->EnterPresses(FocusAt::PortBox)))
                                         .Done();
    // Scenes with no speech row give alert false and a null progressDescription.
    const SceneSpeechRow* speech = FindSceneSpeech(view.scene);
    JsonText json;
    json.Field("scene", static_cast<int>(view.scene))
        .Raw("lines", lines)
        .Field("caption1", view.caption1)
        .Field("caption2", view.caption2)
        .Field("showButton1", view.showButton1)
        .Field("showButton2", view.showButton2)
        .Field("showProgress", view.showProgress)
        .Field("showPortBox", view.showPortBox)
        .Field("button1AtSecondPlace", view.button1AtSecondPlace)
        .Field("focus", ControlName(view.focus))
        .Field("enterDefault", ControlName(view.enterDefault))
        .Field("closeRefused", view.closeRefused)
        .Raw("enterPresses", enterPresses)
        .Field("spoken", view.spoken)
        .Field("alert", speech != nullptr && speech->alert);
    if (speech != nullptr && speech->progressDescription != nullptr) {
        json.Field("progressDescription", speech->progressDescription);
    } else {
        json.Null("progressDescription");
    }
    return json.Done();
}

std::string WebSession::Answer(const Reaction* reaction) const
{
    // The gauges are read after the controller has acted, so they show the state that follows the
    // reaction.
    const Gauges gauges = controller->CurrentGauges();
    JsonText json;
    json.Raw("gauges", JsonText()
                           .Field("progress", gauges.progress)
                           .Field("title", gauges.title)
                           .Field("okEnabled", gauges.okEnabled)
                           .Field("writing", gauges.writing)
                           .Done());
    // A null reaction still sends the gauges, so the page can update the progress and title on
    // every tick.
    if (reaction == nullptr) {
        json.Null("reaction");
        return json.Done();
    }
    JsonText r;
    r.Field("beep", BeepName(reaction->beep))
        .Field("showMainWindow", reaction->showMainWindow)
        .Field("portOutOfRange", reaction->portOutOfRange)
        .Field("started", reaction->started)
        .Field("refused", reaction->refused)
        .Field("end", reaction->end)
        .Field("endStatus", reaction->endStatus)
        .Field("endLine", reaction->endLine);
    if (reaction->view) {
        r.Raw("view", ViewJson(*reaction->view));
    } else {
        r.Null("view");
    }
    if (reaction->closingNote) {
        r.Field("closingNote", *reaction->closingNote);
    } else {
        r.Null("closingNote");
    }
    json.Raw("reaction", r.Done());
    return json.Done();
}
