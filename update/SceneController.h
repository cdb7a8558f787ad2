#pragma once
#include "EndRequest.h"
#include "Scene.h"
#include "SceneModel.h"
#include "SeqEvents.h"

#include <functional>
#include <optional>
#include <string>

class clsMainSeq;

// What the program's windows (the Qt one, the Win32 one, the browser's page)
// do with the user's input and the sequencer's events, decided once: each
// window forwards what happened to one of the functions below and carries
// out the Reaction it gets back with its own toolkit. The controller holds
// the scene on show, from the opening card (Scene::Opening) to the main
// window's scenes, and makes every call on the sequencer itself.

// Where the keyboard focus rests when a key comes.
enum class FocusAt { None, Button1, Button2, PortBox };

// The keys a window passes on.
enum class SceneKey { Enter, Escape };

// Who asks the program to end.
enum class EndAsker {
    Window,   // a window's own close (its close box, Alt+F4, the card's close)
    Session,  // the session asks whether it may end (logout, shutdown)
    Outside,  // a request to end from outside (SIGTERM, SIGHUP, Ctrl+C)
};

// The system sounds a reaction plays.
enum class SceneBeep {
    None,
    CriticalStop,  // a failure scene comes: played before the scene is drawn
    Warning,       // a close refused while a processor is written
};

// What a window does after an input, in this order: the sound, the card
// giving way to the main window, the scene drawn anew, the port error box,
// the closing note, the announcement, the end.
struct Reaction {
    SceneBeep beep = SceneBeep::None;
    bool showMainWindow = false;       // the card hides; the main window shows view
    std::optional<SceneView> view;     // the scene to draw anew, the focus as it says
    bool portOutOfRange = false;       // OutOfRangeText in an error box, then the focus to the port box
    std::optional<std::string> closingNote;  // show this line; a view that allows closing hides it
    bool started = false;              // the sequencer was started: its first tick is due at once
    bool refused = false;              // the end asked for was refused (for the session's question)
    bool stop = false;                 // the program stops as a stop from the terminal stops it
    bool end = false;                  // the program ends now
    int endStatus = 0;                 // with this status (ExitStatus.h)
    std::string endLine;               // said on standard error before the end ("" for none)
};

// What a window shows beside the scene at every tick.
struct Gauges {
    int progress = 0;      // 0 ... 255
    std::string title;     // the window's and the application's title
    bool okEnabled = false;  // the main window's first button
    bool writing = false;  // a processor is written: keep the computer awake, refuse the session's end
};

class SceneController {
public:
    SceneController(clsMainSeq& sequencer, std::string appTitle);

    Scene Shown() const { return scene; }
    // The scene on show as it is drawn now (a window drawn anew, a page
    // that joins late).
    SceneView CurrentView() const { return ViewOf(scene); }
    const std::string& AppTitle() const { return appTitle; }
    // A processor is being written: the program may not end now.
    bool Writing() const;
    // A request to end waits for the update's end.
    bool EndRemembered() const { return endRequest.Remembered(); }

    // The opening card is shown: scene 0, the program's first. Its view
    // only: the scene on show stays as it is.
    Reaction OpenCard();
    // The main window is shown by other means than the card's Yes (tests,
    // a gallery): scene 1.
    Reaction ShowMain();
    // A push button pressed (by the mouse, Space, or its access).
    // portText is the port box's text, read in scene 1 only.
    Reaction Press(SceneControl button, const std::string& portText = {});
    // Enter or Esc with the focus at focus.
    Reaction Key(SceneKey key, FocusAt focus, const std::string& portText = {});
    // The button Enter presses with the focus at focus (None: nothing);
    // the one a window draws as its default button.
    SceneControl EnterPresses(FocusAt focus) const;
    // A request to end the program.
    Reaction AskEnd(EndAsker asker);
    // A stop from the terminal that started the program (Ctrl+Z, SIGTSTP,
    // SIGTTIN, SIGTTOU): refused while a processor is written, with a line
    // that says so; otherwise the program stops as the stop would stop it.
    Reaction AskPause();
    // One step of the sequencer and what its event shows.
    Reaction Tick();
    // What an event of the sequencer shows while target is handled (Tick
    // gives it the event that Step returned).
    Reaction Event(SeqEvent code, int target);
    Gauges CurrentGauges() const;

    // The display is gone (or the session ends whatever was answered): the
    // update being written goes on to its end on a plain loop without
    // windows. say gets each line for standard error. Returns the status
    // the program ends with.
    int FinishWithoutWindows(const std::string& programName, const std::function<void(const std::string&)>& say);

    // For the tests' scene galleries only: scene drawn as if the sequencer
    // had led to it.
    Reaction ShowForGallery(Scene shown);

private:
    Reaction Present(Scene next);
    SceneView ViewOf(Scene shown) const;
    Reaction PressOk(const std::string& portText);
    Reaction PressExit();
    Reaction Refuse();
    Reaction EndNow(int status);

    clsMainSeq& sequencer;
    std::string appTitle;
    Scene scene = Scene::Opening;
    EndRequest endRequest;
};
