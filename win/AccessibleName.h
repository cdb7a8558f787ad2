#pragma once
#include <windows.h>

#include <memory>
#include <string>

// What a screen reader hears of a control that has no caption of its own
// (the port box, the progress bar) or whose name is the scene's text (the
// notice box): the control answers the reader's request for its object
// with the system's own object for it, but with this name and description.
class AccessibleName {
public:
    // Installs itself on control; it must outlive the control's last
    // message, or go first (it then takes itself off).
    AccessibleName(HWND control, std::wstring name, std::wstring description = {});
    ~AccessibleName();
    AccessibleName(const AccessibleName&) = delete;
    AccessibleName& operator=(const AccessibleName&) = delete;

    // A new name; a reader that follows the control hears it.
    void SetName(const std::wstring& text);
    void SetDescription(const std::wstring& text) { texts->description = text; }

    // The words, shared with every object a reader holds: one may be asked
    // after the control has gone.
    struct Texts {
        std::wstring name;
        std::wstring description;
    };

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR id, DWORD_PTR self);

    HWND control;
    std::shared_ptr<Texts> texts;
};
