/*
 * Gives a window control a screen-reader name and description of the owner's choosing.
 * AccessibleName subclasses the control. When a reader asks for the control's client object, Proc
 * builds the system's standard object and wraps it in NamedObject. NamedObject answers name and
 * description for the control itself from the shared Texts and passes every other call to the
 * standard object. The Texts live in a shared_ptr held by each wrapper, so a wrapper a reader
 * still holds can answer after the AccessibleName is gone.
 */
#include "AccessibleName.h"

#include <commctrl.h>
#include <oleacc.h>

namespace {

constexpr UINT_PTR SubclassId = 0x7277;

// SysAllocStringLen returns null when it cannot allocate. The callers then answer E_OUTOFMEMORY.
BSTR Copy(const std::wstring& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// Only a VT_I4 holding CHILDID_SELF counts as the control itself. Other child ids and variant
// types go to the standard object.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's object for the control, with the owner's name and
// description for the control itself; everything else is the system's.
class NamedObject final : public IAccessible {
public:
    // Takes over the one reference the caller holds on standard, and gives it back in Release when
    // the count reaches zero.
    NamedObject(IAccessible* standard, std::shared_ptr<const AccessibleName::Texts> words)
        : inner(standard), names(std::move(words))
    {
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        // These three IIDs are answered with the wrapper, so a reader that asks through IDispatch
        // or IUnknown still reaches the changed name.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, __uuidof(IAccessible))) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The rest (IEnumVARIANT, IOleWindow) as the system's object has them.
        return inner->QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    // The count starts at 1 for the creator. The last Release frees the inner object and then
    // deletes the wrapper. The destructor is private, so Release is the only way to free it.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&refs);
        if (left == 0) {
            inner->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return inner->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override
    {
        return inner->GetTypeInfo(index, lcid, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names_, UINT count, LCID lcid,
                                            DISPID* ids) override
    {
        return inner->GetIDsOfNames(riid, names_, count, lcid, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* info, UINT* arg) override
    {
        return inner->Invoke(id, riid, lcid, flags, params, result, info, arg);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* out) override
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (!IsSelf(child)) {
            return inner->get_accName(child, out);
        }
        *out = Copy(names->name);
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* out) override
    {
        if (out == nullptr) {
            return E_POINTER;
        }
        // An empty description is treated as none set, so the system's own description is used.
        if (!IsSelf(child) || names->description.empty()) {
            return inner->get_accDescription(child, out);
        }
        *out = Copy(names->description);
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** out) override { return inner->get_accParent(out); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* out) override { return inner->get_accChildCount(out); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override
    {
        return inner->get_accChild(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* out) override { return inner->get_accValue(child, out); }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* out) override { return inner->get_accRole(child, out); }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* out) override
    {
        return inner->get_accState(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* out) override { return inner->get_accHelp(child, out); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override
    {
        return inner->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* out) override
    {
        return inner->get_accKeyboardShortcut(child, out);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* out) override { return inner->get_accFocus(out); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* out) override { return inner->get_accSelection(out); }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* out) override
    {
        return inner->get_accDefaultAction(child, out);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override { return inner->accSelect(flags, child); }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height, VARIANT child) override
    {
        return inner->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* out) override
    {
        return inner->accNavigate(direction, start, out);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* out) override
    {
        return inner->accHitTest(left, top, out);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override { return inner->accDoDefaultAction(child); }
    // A reader cannot rename the control; the name changes only through SetName.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return inner->put_accValue(child, value);
    }

private:
    ~NamedObject() = default;

    LONG refs = 1;
    IAccessible* inner;
    std::shared_ptr<const AccessibleName::Texts> names;
};

} // namespace

AccessibleName::AccessibleName(HWND window, std::wstring text, std::wstring about)
    : control(window), texts(std::make_shared<Texts>(Texts {std::move(text), std::move(about)}))
{
    // this is passed as the subclass data, and Proc reads its Texts from it on each WM_GETOBJECT.
    SetWindowSubclass(control, &AccessibleName::Proc, SubclassId, reinterpret_cast<DWORD_PTR>(this));
}

AccessibleName::~AccessibleName()
{
    // The window may already be gone, and Proc then has already removed the subclass at
    // WM_NCDESTROY.
    if (IsWindow(control)) {
        RemoveWindowSubclass(control, &AccessibleName::Proc, SubclassId);
    }
}

void AccessibleName::SetName(const std::wstring& text)
{
    // An unchanged name sends no event, so readers are not told of a change that did not happen.
    if (text == texts->name) {
        return;
    }
    texts->name = text;
    // The event makes a reader that follows the control ask for the name again, and it then gets
    // the new one.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

LRESULT CALLBACK AccessibleName::Proc(HWND window, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self)
{
    // lParam carries the object id as a signed 32-bit value. OBJID_CLIENT is negative, so the
    // value is cut to LONG before the compare, or it would not match on 64-bit builds.
    if (message == WM_GETOBJECT && static_cast<LONG>(l) == OBJID_CLIENT) {
        IAccessible* standard = nullptr;
        if (SUCCEEDED(CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                                                reinterpret_cast<void**>(&standard)))) {
            auto* named = new NamedObject(standard, reinterpret_cast<const AccessibleName*>(self)->texts);
            // LresultFromObject takes its own reference for the reader, so releasing the creator's
            // reference leaves the reader as the object's only owner. If the standard object
            // cannot be made, the message falls through to the default handling.
            const LRESULT result = LresultFromObject(__uuidof(IAccessible), w, named);
            named->Release();
            return result;
        }
    }
    // WM_NCDESTROY is the window's last message, so the subclass is taken off before the window is
    // gone.
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(window, &AccessibleName::Proc, SubclassId);
    }
    return DefSubclassProc(window, message, w, l);
}
