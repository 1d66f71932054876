// The Win32 window's keyboard: the keys a dialog's controls take (IsDialogMessage), Enter on a
// button and in the field, the completion of a typed name, and the editor's share of the keys.

#include "winapp/keyboard.h"

#include "winapp/main.h"

#include "winapp/resource.h"
#include "winapp/win32text.h"

#include <commctrl.h>

#include <vector>

namespace {

constexpr UINT_PTR editorSubclass = 1;

// The multi-line editor under dialog keys. Asked by IsDialogMessage, it would claim every key
// and then act on Esc by closing its parent, and on Tab by sending WM_NEXTDLGCTL to a parent
// that is not a dialog; and tabbing into it would select its whole text, which the next key
// would replace. So it leaves Tab and Esc to IsDialogMessage, which moves along the tab order
// and ignores Esc, and keeps the caret where it was when the focus comes back.
LRESULT CALLBACK editorProc(HWND editor, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                            DWORD_PTR)
{
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(editor, message, wParam, lParam);
        code &= ~LRESULT(DLGC_HASSETSEL);
        const auto *key = reinterpret_cast<const MSG *>(lParam);
        const bool control = GetKeyState(VK_CONTROL) < 0;
        if (key != nullptr && key->message == WM_KEYDOWN
            && (key->wParam == VK_ESCAPE || (key->wParam == VK_TAB && !control)))
            code &= ~LRESULT(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB);
        return code;
    }
    case WM_KEYDOWN:
    case WM_CHAR:
        // Esc reaching the editor by another way than IsDialogMessage still closes nothing.
        if (wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(editor, &editorProc, editorSubclass);
        break;
    default:
        break;
    }
    return DefSubclassProc(editor, message, wParam, lParam);
}

} // namespace

bool keepEditorKeys(HWND editor)
{
    return SetWindowSubclass(editor, &editorProc, editorSubclass, 0) != FALSE;
}

holders::Accelerators acceleratorsFor(std::span<const design::Shortcut> shortcuts)
{
    std::vector<ACCEL> keys;
    for (const design::Shortcut &shortcut : shortcuts) {
        // A virtual key's code is its upper-case letter.
        keys.push_back({ FVIRTKEY | FCONTROL, WORD(shortcut.key),
                         WORD(controls::idOf(shortcut.command)) });
    }
    return holders::Accelerators(CreateAcceleratorTableW(keys.data(), int(keys.size())));
}

bool TMainFM::preTranslate(HWND window, MSG &message)
{
    TMainFM *self = of(window);
    return self != nullptr && self->handleKey(message);
}

bool TMainFM::handleKey(MSG &message)
{
    const HWND focus = GetFocus();
    const bool inField = focus != nullptr && (focus == cbFile() || IsChild(cbFile(), focus));
    switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        hideSortNote();
        break;
    default:
        break;
    }
    if (message.message == WM_KEYDOWN && inField)
        m_deleting = message.wParam == VK_BACK || message.wParam == VK_DELETE;
    if (TranslateAcceleratorW(m_window, m_accelerators.get(), &message))
        return true;
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        // Enter on a button clicks it; Enter in the field runs Open (unless its list is open,
        // where Enter picks the entry).
        if (const controls::Spec *spec = controls::withId(GetDlgCtrlID(focus));
            spec != nullptr && spec->command && IsChild(m_window, focus)) {
            runCommand(*spec->command);
            return true;
        }
        if (inField && !SendMessageW(cbFile(), CB_GETDROPPEDSTATE, 0, 0)) {
            runCommand(design::Command::Open);
            return true;
        }
    }
    return IsDialogMessageW(m_window, &message) != FALSE;
}

void TMainFM::completeFileName()
{
    // The platform's completion of typed text from the list: the rest of the first entry
    // that begins with what was typed, without regard to case, selected so that typing on
    // replaces it.
    if (m_completing || m_deleting)
        return;
    const std::wstring typed = windowText(cbFile());
    if (typed.empty())
        return;
    const LRESULT found = SendMessageW(cbFile(), CB_FINDSTRING, WPARAM(-1),
                                       reinterpret_cast<LPARAM>(typed.c_str()));
    if (found == CB_ERR)
        return;
    std::wstring entry(std::size_t(SendMessageW(cbFile(), CB_GETLBTEXTLEN, WPARAM(found), 0)) + 1,
                       L'\0');
    entry.resize(std::size_t(SendMessageW(cbFile(), CB_GETLBTEXT, WPARAM(found),
                                          reinterpret_cast<LPARAM>(entry.data()))));
    if (entry.size() <= typed.size())
        return;
    m_completing = true;
    SetWindowTextW(cbFile(), (typed + entry.substr(typed.size())).c_str());
    SendMessageW(cbFile(), CB_SETEDITSEL, 0, MAKELPARAM(typed.size(), -1));
    m_completing = false;
}
