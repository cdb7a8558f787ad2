// The module's entry points for the page's script (worker.js). The script
// keeps the session's address and hands it back with every call; each call
// answers the JSON the session gives, valid until the next call.
#include "WebSession.h"

#include <emscripten.h>

#include <string>

namespace {

// The last answer of each session, so that the script can read it after
// the call returned (a string per session, kept beside it).
struct PageSession {
    WebSession session;
    std::string answer;
};

const char* Keep(PageSession* page, std::string answer)
{
    page->answer = std::move(answer);
    return page->answer.c_str();
}

SceneControl ControlOf(int button)
{
    return button == 1 ? SceneControl::Button1 : button == 2 ? SceneControl::Button2 : SceneControl::None;
}

FocusAt FocusOf(int focus)
{
    switch (focus) {
    case 1:
        return FocusAt::Button1;
    case 2:
        return FocusAt::Button2;
    case 3:
        return FocusAt::PortBox;
    default:
        return FocusAt::None;
    }
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE PageSession* rx_session_new()
{
    return new PageSession();
}

EMSCRIPTEN_KEEPALIVE void rx_session_delete(PageSession* page)
{
    delete page;
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_fatal(PageSession* page)
{
    return page->session.Fatal().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_about(PageSession* page)
{
    return Keep(page, page->session.About());
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_open_card(PageSession* page)
{
    return Keep(page, page->session.OpenCard());
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_press(PageSession* page, int button, const char* portText)
{
    return Keep(page, page->session.Press(ControlOf(button), portText));
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_key(PageSession* page, int key, int focus, const char* portText)
{
    return Keep(page, page->session.Key(key == 0 ? SceneKey::Enter : SceneKey::Escape, FocusOf(focus), portText));
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_ask_end(PageSession* page)
{
    return Keep(page, page->session.AskEnd());
}

EMSCRIPTEN_KEEPALIVE const char* rx_session_tick(PageSession* page)
{
    return Keep(page, page->session.Tick());
}

EMSCRIPTEN_KEEPALIVE int rx_session_wait_ms(PageSession* page)
{
    return page->session.TickWaitMs();
}

} // extern "C"
