// The windowed program for Windows: the opening card and the main window
// over the same core as the terminal form.
#include "ExitStatus.h"
#include "FatalDisplay.h"
#include "OvlTable.h"
#include "Platform.h"
#include "Startup.h"
#include "UnitOpening.h"
#include "WinKit.h"
#include "clsEnviron.h"
#include "clsGTex.h"
#include "frmMain.h"

#include <objbase.h>

#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <string>

// Built before wWinMain runs, in this order, and destroyed in reverse: the
// mutex exists before anything else happens and is released last.
clsEnviron Environ(clsEnviron::MutexName);
clsGTex GTex;

namespace {

void ShowFatalBox(const std::string& text, const std::string& caption)
{
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_ICONERROR | MB_OK);
}

// A second copy starts no window: the running copy's window on show comes
// to the front instead. A copy in a console has no window: said in a box.
int CallRunningCopy()
{
    HWND shown = FindWindowW(TForm1::ClassName, nullptr);
    if (shown == nullptr || !IsWindowVisible(shown)) {
        shown = FindWindowW(TFormOpening::ClassName, nullptr);
    }
    if (shown == nullptr) {
        const RunningCopy running = Environ.HolderForm() == InstanceLock::Form::Terminal ? RunningCopy::InTerminal
                                                                                         : RunningCopy::NotFronted;
        MessageBoxA(nullptr, SecondCopyText(ProgramFileName(), running).c_str(), ProgramFileName().c_str(),
                    MB_ICONINFORMATION | MB_OK);
        return ExitStatus::SecondCopy;
    }
    if (IsIconic(shown)) {
        ShowWindow(shown, SW_RESTORE);
    }
    SetForegroundWindow(shown);
    return ExitStatus::SecondCopy;
}

// Enter and Esc as in a dialog box, and Tab between the controls.
// Enter and Esc go to the controller, which knows what they press, unless
// the focused control wants them itself (an open drop-down list).
bool KeyForController(const MSG& message)
{
    if (message.message != WM_KEYDOWN || (message.wParam != VK_RETURN && message.wParam != VK_ESCAPE)) {
        return false;
    }
    const LRESULT code = SendMessageW(message.hwnd, WM_GETDLGCODE, message.wParam,
                                      reinterpret_cast<LPARAM>(&message));
    return (code & (DLGC_WANTMESSAGE | DLGC_WANTALLKEYS)) == 0;
}

void RunMessageLoop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        const HWND root = message.hwnd != nullptr ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
        const bool ours = root != nullptr
            && ((Form1 != nullptr && root == Form1->Handle())
                || (FormOpening != nullptr && root == FormOpening->Handle()));
        if (ours && Form1 != nullptr && KeyForController(message)) {
            Form1->PassKey(message.wParam == VK_RETURN ? SceneKey::Enter : SceneKey::Escape, root);
            continue;
        }
        if (ours && IsDialogMessageW(root, &message)) {
            if (Form1 != nullptr) {
                Form1->FollowFocus(root);  // Tab may have moved the focus
            }
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Screen readers ask the windows for their objects through COM; the
// apartment outlives the windows.
class ComApartment {
public:
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(result)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result;
};

// The two windows for the whole run; the status is Done unless the
// session's end waited for an update's outcome.
int RunWindows(HINSTANCE instance)
{
    const ComApartment com;
    const PictureLibrary pictures;
    const DpiScale scale;
    TFormOpening card(instance, scale);
    FormOpening = &card;
    TForm1 main(instance, scale, GTex);
    Form1 = &main;
    ShowWindow(card.Handle(), SW_SHOWNORMAL);
    SetForegroundWindow(card.Handle());
    card.FormShow();
    RunMessageLoop();
    main.Shutdown();
    Form1 = nullptr;
    FormOpening = nullptr;
    return main.EndStatus();
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    SetFatalDisplay([](const std::string& text, const std::string& caption) { ShowFatalBox(text, caption); });
    if (Environ.IsFirstInstance() == 0) {
        if (!Environ.LockProblem().empty()) {
            ShowFatalBox(LockProblemText(Environ.LockProblem()), ProgramFileName());
            return ExitStatus::LockFailed;
        }
        return CallRunningCopy();
    }
    Environ.SetHolderForm(InstanceLock::Form::Window);
    GTex.SetLines(OvlTable, OvlTableCount);
    if (!CheckCatalogue(GTex, ShowFatalBox)) {
        return ExitStatus::Done;
    }
    // Without the manifest's per-monitor awareness the layout still follows
    // the system's resolution.
    SetProcessDPIAware();
    INITCOMMONCONTROLSEX controls {sizeof controls, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (LoadLibraryW(L"Msftedit.dll") == nullptr) {
        ShowFatalBox("The rich-edit library (Msftedit.dll) cannot be loaded.", ProgramFileName());
        return ExitStatus::InternalError;
    }
    try {
        return RunWindows(instance);
    } catch (const std::exception& error) {
        Form1 = nullptr;
        FormOpening = nullptr;
        ShowFatalBox(std::string("Internal error: ") + error.what(), ProgramFileName());
        return ExitStatus::InternalError;
    }
}
