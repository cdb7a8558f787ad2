/*
 * Runs the opening card: a borderless popup with a picture background, a notice box for the
 * caution text and OK and Cancel buttons. FormShow fills the controls from the main form's
 * controller, or from a plain opening scene when Form1 is null. FitText then grows the card until
 * the text fits. Clicks, Esc, close requests and session end go to Form1 and its controller; with
 * no Form1, Cancel and close just end the message loop. A DPI change rebuilds the font, resets the
 * growth and lays everything out again.
 */
#include "UnitOpening.h"

#include "WinControls.h"
#include "frmMain.h"

#include <richedit.h>

TFormOpening* FormOpening = nullptr;

namespace {

// Sizes and places in unscaled units. Each one goes through scale before use.
constexpr int CardWidth = 412;
constexpr int CardHeight = 442;
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonTop = 403;
constexpr int TextGap = 2;
constexpr int IdOk = 101;
constexpr int IdCancel = 102;

} // namespace

TFormOpening::TFormOpening(HINSTANCE hInstance, const DpiScale& dpi) : instance(hInstance), scale(dpi)
{
    RegisterWindowClass(instance, ClassName, &TFormOpening::Proc, GetSysColorBrush(COLOR_WINDOW));
    font = CreateWindowFont(scale);
    back = std::make_unique<Picture>(Picture::Name::Card);
    title = std::make_unique<Picture>(Picture::Name::Title);
    // Centred across, in the upper part of the screen.
    const int width = scale(CardWidth);
    const int height = scale(CardHeight);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    // Centred across, with 30% of the spare height above the card. For example, at a scale of 1 on
    // a 1920×1080 screen, left is (1920−412)/2 = 754 and top is 0.3×(1080−442) = 191.
    const int top = static_cast<int>(0.3 * (GetSystemMetrics(SM_CYSCREEN) - height));
    // this goes out as the creation parameter. Messages sent during creation reach Proc before
    // CreateWindowExW returns, so Proc stores the handle itself.
    window = CreateWindowExW(WS_EX_APPWINDOW, ClassName, Wide(CardCaption).c_str(), WS_POPUP | WS_CLIPCHILDREN, left,
                             top, width, height, nullptr, nullptr, instance, this);
    CreateControls();
    Layout();
}

TFormOpening::~TFormOpening()
{
    if (window != nullptr) {
        DestroyWindow(window);
    }
    DeleteObject(font);
}

void TFormOpening::CreateControls()
{
    reCaution = CreateNoticeBox(window, instance, font, RGB(255, 255, 255));
    btOK = CreateButton(window, instance, IdOk, font, false);
    btCancel = CreateButton(window, instance, IdCancel, font, false);
}

void TFormOpening::Layout()
{
    const int width = scale(CardWidth);
    const int buttonTop = scale(ButtonTop) + grown;
    // The buttons sit 5 units on either side of the centre. grown moves both of them down by the
    // height the card has gained.
    MoveWindow(btOK, width / 2 - scale(ButtonWidth) - scale(5), buttonTop, scale(ButtonWidth), scale(ButtonHeight),
               TRUE);
    MoveWindow(btCancel, width / 2 + scale(5), buttonTop, scale(ButtonWidth), scale(ButtonHeight), TRUE);
    // The text ends above the buttons, which stand in front of its box.
    const int textTop = scale(176);
    // The box runs from 176 units down to TextGap above the buttons. With no growth at a scale of
    // 1, it is 403−2−176 = 225 high.
    MoveWindow(reCaution, scale(10), textTop, scale(392), buttonTop - scale(TextGap) - textTop, TRUE);
}

void TFormOpening::DpiChanged(int dotsPerInch, LPARAM suggested)
{
    scale = DpiScale(dotsPerInch);
    // The controls move to the new font before the old one is deleted, so none of them is left
    // holding a deleted font.
    const HFONT old = font;
    font = CreateWindowFont(scale);
    for (const HWND control : {reCaution, btOK, btCancel}) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    DeleteObject(old);
    ZoomNoticeBox(reCaution, scale);
    // The growth was measured at the old DPI. It is cleared here, and FormShow's FitText measures
    // it again at the new size.
    grown = 0;
    const RECT place = PlaceAtNewDpi(window, suggested, SIZE {scale(CardWidth), scale(CardHeight)});
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    FormShow();
    InvalidateRect(window, nullptr, TRUE);
}

void TFormOpening::FormShow()
{
    WinSceneControls controls;
    controls.box = reCaution;
    controls.button1 = btOK;
    controls.button2 = btCancel;
    controls.home1 = PlaceOf(btOK);
    controls.home2 = PlaceOf(btCancel);
    const SceneView view = Form1 != nullptr ? *Form1->Controller().OpenCard().view : MakeSceneView(Scene::Opening);
    DrawScene(controls, view, 1);
    // The focus goes to OK only when the view focuses button 1; any other focus picks Cancel.
    // WM_ACTIVATE later gives the focus back to this control.
    focusWanted = view.focus == SceneControl::Button1 ? btOK : btCancel;
    FitText();
    if (Form1 != nullptr) {
        Form1->FollowFocus(window);
    }
}

// Where the font measures the caution taller than the card allows, the card
// grows and the buttons move down: the question stays readable.
void TFormOpening::FitText()
{
    const RECT box = PlaceOf(reCaution);
    // Cleared first: if no EN_REQUESTRESIZE arrives, the overflow is negative and the card stays
    // as it is.
    requestedText = 0;
    // The rich edit answers with EN_REQUESTRESIZE through WM_NOTIFY to this window before
    // SendMessageW returns, and Handle stores the height it asks for in requestedText.
    SendMessageW(reCaution, EM_REQUESTRESIZE, 0, 0);
    const int overflow = requestedText - (box.bottom - box.top);
    if (overflow <= 0) {
        return;
    }
    // grown adds up over calls. For example, if a 225-high box asks for 240, the overflow is 15,
    // and the card grows by 15+2 = 17 to 459 high at a scale of 1.
    grown += overflow + scale(TextGap);
    RECT outer {};
    GetWindowRect(window, &outer);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, scale(CardHeight) + grown,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
    InvalidateRect(window, nullptr, TRUE);
}

void TFormOpening::btOKClick()
{
    if (Form1 != nullptr) {
        Form1->Carry(Form1->Controller().Press(SceneControl::Button1));
    }
}

void TFormOpening::btCancelClick()
{
    if (Form1 != nullptr) {
        Form1->Carry(Form1->Controller().Press(SceneControl::Button2));
    } else {
        // With no main form, nothing else can end the program, so Cancel ends the message loop.
        PostQuitMessage(0);
    }
}

bool TFormOpening::FormCloseQuery() const
{
    return Form1 == nullptr || Form1->FormCloseQuery();
}

bool TFormOpening::RequestClose()
{
    if (Form1 == nullptr) {
        PostQuitMessage(0);
        return true;
    }
    const Reaction reaction = Form1->Controller().AskEnd(EndAsker::Window);
    Form1->Carry(reaction);
    // The card may close only when the controller did not refuse the end.
    return !reaction.refused;
}

void TFormOpening::Paint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    RECT client {};
    GetClientRect(window, &client);
    // The card picture fills the whole client area, which is why WM_ERASEBKGND does no erasing.
    back->Draw(dc, client);
    title->Draw(dc, RECT {scale(1), scale(1), scale(1 + 410), scale(1 + 140)});
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutW(dc, scale(333), scale(138), L"Release E2", 10);
    SelectObject(dc, old);
    EndPaint(window, &paint);
}

LRESULT CALLBACK TFormOpening::Proc(HWND hwnd, UINT message, WPARAM w, LPARAM l)
{
    // Returns null for messages that come before the object is linked to the window; those go to
    // the default procedure.
    auto* self = WindowObject<TFormOpening>(hwnd, message, l);
    if (self == nullptr) {
        return DefWindowProcW(hwnd, message, w, l);
    }
    if (self->window == nullptr) {
        self->window = hwnd;
    }
    return self->Handle(message, w, l);
}

LRESULT TFormOpening::Handle(UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the picture covers all of it
    case WM_COMMAND:
        if (LOWORD(w) == IdOk && HIWORD(w) == BN_CLICKED) {
            btOKClick();
        } else if (LOWORD(w) == IdCancel && HIWORD(w) == BN_CLICKED) {
            btCancelClick();
        } else if (LOWORD(w) == IDCANCEL && Form1 != nullptr) {
            Form1->PassKey(SceneKey::Escape, window);  // Esc, should the dialog manager see it
        }
        return 0;
    case WM_NOTIFY:
        // For EN_REQUESTRESIZE, lParam points to a REQRESIZE whose first member is this NMHDR, so
        // the same pointer can be read as that larger struct.
        if (const auto* header = reinterpret_cast<const NMHDR*>(l); header->code == EN_REQUESTRESIZE) {
            const RECT& r = reinterpret_cast<const REQRESIZE*>(l)->rc;
            requestedText = r.bottom - r.top;
        }
        return 0;
    case WM_DPICHANGED:
        // The high word of wParam is the new vertical DPI, and lParam points to the system's
        // suggested window rectangle.
        DpiChanged(HIWORD(w), l);
        return 0;
    case WM_CLOSE:
        // WM_CLOSE is not passed to DefWindowProcW, so the window is not destroyed here; the close
        // goes only through the controller's answer.
        RequestClose();
        return 0;
    case WM_QUERYENDSESSION:
        return Form1 == nullptr ? TRUE : Form1->SessionMayEnd();
    case WM_ACTIVATE:
        // As a dialog box does: the focus goes back to the button that had it.
        if (LOWORD(w) == WA_INACTIVE) {
            if (const HWND focus = GetFocus(); focus != nullptr && IsChild(window, focus)) {
                focusWanted = focus;
            }
        } else if (focusWanted != nullptr && IsWindowVisible(focusWanted)) {
            SetFocus(focusWanted);
            return 0;
        }
        return DefWindowProcW(window, message, w, l);
    case DM_GETDEFID: {
        // No default button of its own: Enter presses the focused one.
        const HWND focused = GetFocus();
        const bool ok = focused == btOK && IsWindowVisible(btOK);
        const bool cancel = focused == btCancel && IsWindowVisible(btCancel);
        // MAKELRESULT puts the id in the low word and DC_HASDEFID in the high word. 0 tells the
        // dialog manager there is no default button.
        return ok || cancel ? MAKELRESULT(ok ? IdOk : IdCancel, DC_HASDEFID) : 0;
    }
    case WM_DESTROY:
        // Clearing the handle stops the destructor from destroying a window that is already gone.
        window = nullptr;
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}
