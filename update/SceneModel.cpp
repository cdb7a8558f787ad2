/*
 * Builds what a window draws for each scene from tables: FindSceneRow gives the notice range,
 * captions and which controls show, FindSceneSpeech the alert and progress description, and
 * NoticeText and GetNotice the lines themselves. FactsFor gathers the values that only some scenes
 * need, and MakeSceneView turns a scene and its facts into a SceneView. The remaining functions
 * are pure decisions that the controller calls: what OK does, whether a close is refused, which
 * scene an event leads to, the window title and the port box text.
 */
#include "SceneModel.h"

#include "CloseRule.h"
#include "EventSceneTable.h"
#include "NoticeTable.h"
#include "OkSceneTable.h"
#include "PortText.h"
#include "SceneSpeech.h"
#include "SceneTable.h"

#include <cstdio>

namespace {

SceneLine LineOf(int index, const std::optional<std::string>& writeTime)
{
    const MESSTRING notice = GetNotice(index);
    return {NoticeText(index, writeTime), notice.color, notice.color == NoticeRed};
}

SceneControl FocusOf(const SceneRow& row)
{
    // The second button takes the focus whenever it is shown; otherwise the first does, and with
    // neither shown the focus is None.
    if (row.ShowButton2 != 0) {
        return SceneControl::Button2;
    }
    return row.ShowButton1 != 0 ? SceneControl::Button1 : SceneControl::None;
}

} // namespace

SceneView MakeSceneView(Scene scene, const SceneFacts& facts)
{
    SceneView view;
    view.scene = scene;
    const SceneRow* row = FindSceneRow(scene);
    // A scene without a row yields a view with only its scene set and every other field at its
    // default.
    if (row == nullptr) {
        return view;
    }
    view.lines = NoticeLines(row->FirstNotice, row->LastNotice, facts.writeTime);
    // The port's failure cause comes after the table's notices, as one black line that is not red.
    if (!facts.portCause.empty()) {
        view.lines.push_back({facts.portCause, NoticeBlack, false, false});
    }
    view.caption1 = row->Caption1;
    view.caption2 = row->Caption2;
    view.showButton1 = row->ShowButton1 != 0;
    view.showButton2 = row->ShowButton2 != 0;
    view.showProgress = row->ShowProgress != 0;
    view.showPortBox = row->ShowPortBox != 0;
    // With the second button hidden, the first button moves into its place.
    view.button1AtSecondPlace = row->ShowButton2 == 0;
    view.focus = FocusOf(*row);
    // The card never has a default button, so Enter there presses nothing.
    view.enterDefault = scene != Scene::Opening && view.showButton1 ? SceneControl::Button1 : SceneControl::None;
    view.closeRefused = !CanClose(scene);
    view.spoken = SpokenText(view.lines);
    if (const SceneSpeechRow* speech = FindSceneSpeech(scene)) {
        view.alert = speech->alert;
        view.progressDescription = speech->progressDescription != nullptr ? speech->progressDescription : "";
    }
    return view;
}

SceneFacts FactsFor(Scene scene, int writeTimeSeconds, const std::function<std::string()>& portCause)
{
    SceneFacts facts;
    // Each fact is computed only for the one scene that shows it, so portCause is called only for
    // PortUnavailable.
    if (scene == Scene::ConfirmUpdate) {
        facts.writeTime = WriteTimeText(writeTimeSeconds);
    }
    if (scene == Scene::PortUnavailable && portCause) {
        facts.portCause = portCause();
    }
    return facts;
}

std::vector<SceneLine> NoticeLines(int first, int last, const std::optional<std::string>& writeTime)
{
    std::vector<SceneLine> lines;
    for (int i = first; i <= last; ++i) {
        lines.push_back(LineOf(i, writeTime));
    }
    return lines;
}

std::string SpokenText(const std::vector<SceneLine>& lines)
{
    std::string spoken;
    for (const SceneLine& line : lines) {
        // Lines are trimmed of spaces and tabs, and blank lines are skipped; "  Hi \t" becomes
        // "Hi". The kept lines are joined with newlines.
        const size_t first = line.text.find_first_not_of(" \t");
        if (first == std::string::npos) {
            continue;
        }
        const size_t last = line.text.find_last_not_of(" \t");
        if (!spoken.empty()) {
            spoken += '\n';
        }
        spoken += line.text.substr(first, last - first + 1);
    }
    return spoken;
}

std::string WriteTimeText(int seconds)
{
    // Minutes are rounded up once 20 seconds pass a whole minute: 40 s gives 119/60 = 1, 41 s
    // gives 2, and 0 s gives 1.
    return std::to_string((seconds + 79) / 60);
}

std::string WindowTitle(bool inProgress, int position, const std::string& appTitle)
{
    if (!inProgress) {
        return appTitle;
    }
    char percent[16];
    // Progress runs from 0 to 255, so 128 gives 12800/255 = 50, printed as " 50%" in a three-wide
    // field.
    std::snprintf(percent, sizeof percent, "%3d%%", position * 100 / 255);
    return std::string(percent) + " - " + appTitle;
}

EventOutcome OutcomeOfEvent(SeqEvent event, int target)
{
    EventOutcome outcome;
    outcome.scene = SceneForEvent(event, target);
    const EventSceneRow* row = FindEventScene(event);
    // The beep needs both a scene for the event and a row that asks for one.
    outcome.beep = outcome.scene.has_value() && row != nullptr && row->beep;
    return outcome;
}

OkDecision DecideOk(Scene shown, bool canStart, const std::string& portText)
{
    OkDecision decision;
    decision.next = shown;
    const OkSceneRow* row = FindOkScene(shown);
    // When the sequencer cannot start, or the scene has no OK row, the decision stays at its
    // defaults with the shown scene as next.
    if (!canStart || row == nullptr) {
        return decision;
    }
    decision.next = row->next;
    switch (row->action) {
    case OkAction::StartAtPort:
        decision.port = ReadPortNumber(portText);
        // A port outside PortFirst to PortLast keeps the current scene, so the window reports the
        // error instead.
        if (decision.port < PortFirst || decision.port > PortLast) {
            decision.step = OkStep::PortOutOfRange;
            decision.next = shown;
        } else {
            decision.step = OkStep::StartAtPort;
        }
        break;
    case OkAction::Start:
        decision.step = OkStep::Start;
        break;
    case OkAction::Show:
        decision.step = OkStep::Show;
        break;
    case OkAction::EndProgram:
        decision.step = OkStep::EndProgram;
        break;
    }
    return decision;
}

bool ExitSendsExitCommand(Scene shown)
{
    return shown == Scene::ConfirmDowngrade || shown == Scene::ConfirmUpdate;
}

CloseDecision DecideClose(Scene shown, bool writing)
{
    CloseDecision decision;
    // Closing is refused when the scene forbids it or a write is running, and every refusal beeps.
    decision.refused = !CanClose(shown) || writing;
    decision.beep = decision.refused;
    return decision;
}

bool PortBoxWantsList(const std::string& boxText)
{
    return boxText.empty();
}

std::string PortBoxText(const std::string& boxText, const std::vector<std::string>& list, int portNumber)
{
    if (PortBoxWantsList(boxText)) {
        // An empty box takes the first listed port, or "1" when the list is empty; otherwise the
        // number is written back.
        return list.empty() ? "1" : list.front();
    }
    return std::to_string(portNumber);
}
