#pragma once
#include "SceneController.h"
#include "clsGTex.h"
#include "clsMainSeq.h"

#include <memory>
#include <string>

// The page's program: the catalogue, the sequencer on the browser's serial
// line and the controller that every window draws. The page's script
// hands it the user's inputs and the ticks, and draws what each call
// answers: a JSON object with the reaction (or null) and the gauges.
class WebSession {
public:
    WebSession();
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // "" when the catalogue is whole; otherwise the fatal message to show.
    const std::string& Fatal() const { return fatal; }

    std::string OpenCard();
    std::string Press(SceneControl button, const std::string& portText);
    std::string Key(SceneKey key, FocusAt focus, const std::string& portText);
    std::string AskEnd();
    std::string Tick();
    // What the page says of itself: the program's title and version and the
    // built-in firmware's versions (JSON).
    std::string About();
    // How long the page waits after a tick before the next (TickRhythm.h).
    int TickWaitMs() const;

    // The JSON of a reaction and the gauges after it.
    std::string Answer(const Reaction* reaction) const;

private:
    std::string ViewJson(const SceneView& view) const;

    clsGTex catalogue;
    std::string fatal;
    std::unique_ptr<clsMainSeq> sequencer;
    std::unique_ptr<SceneController> controller;
};
