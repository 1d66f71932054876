/*
 * Runs the program's main window: it creates the window, turns its messages into calls on the
 * behaviour in MainForm, and carries out through MainView what that behaviour asks of the
 * controls. The window owns its object, which is made at WM_NCCREATE, found again through
 * GWLP_USERDATA, and deleted at WM_NCDESTROY. Messages go from windowProc to dispatch and on to a
 * handler; commands pass through runCommand to the form. registerClass must come before create,
 * and create before show. The current DPI, kept in m_dpi, scales fonts, glyphs, frame and layout,
 * so it is set before any of them is made.
 */
#include "winapp/main.h"

#include "common/error.h"
#include "platform/platform_win32.h"
#include "platform/systemfunction.h"
#include "platform/utf.h"
#include "winapp/keyboard.h"
#include "winapp/win32text.h"
#include "window/texts.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <utility>

namespace {

constexpr wchar_t windowClass[] = L"TMainFM";
// Both create and frameAt use this style, so the measured frame matches the real window.
// WS_CLIPCHILDREN keeps the parent's background painting off the controls.
constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Tab between the controls as in a dialog: IsDialogMessage looks for this.
constexpr DWORD windowExStyle = WS_EX_CONTROLPARENT;
// The command an accelerator sends carries 1 where a control's notification code would be.
constexpr int fromAccelerator = 1;
// The Sort note's one tool in its balloon.
constexpr UINT_PTR noteTool = 1;

// The pixels per inch of the monitor `window` is on (of the system before Windows 10).
int dpiOf(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
    // Looked up at run time, once, because older systems lack the function and a direct import
    // would keep the program from starting there.
    static const auto getDpiForWindow = platform::win32::systemFunction<GetDpiForWindowFunction>(
            L"user32.dll", "GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi > 0)
            return int(dpi);
    }
    // Also the way taken for a null window, as in create, where there is no window to ask yet: the
    // screen's device context gives the system's value.
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : design::pixelsPerInch;
}

// The frame around a client area at `dpi`: title bar and borders.
Margins frameAt(int dpi)
{
    using AdjustFunction = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = platform::win32::systemFunction<AdjustFunction>(
            L"user32.dll", "AdjustWindowRectExForDpi");
    // An empty client rectangle grows outward into the frame, so left and top come back negative.
    // For example, { -8, -31, 8, 8 } becomes the margins 8, 31, 8 and 8.
    RECT r{ 0, 0, 0, 0 };
    if (adjustForDpi != nullptr)
        adjustForDpi(&r, windowStyle, FALSE, windowExStyle, UINT(dpi));
    else
        AdjustWindowRectEx(&r, windowStyle, FALSE, windowExStyle);
    return { int(-r.left), int(-r.top), int(r.right), int(r.bottom) };
}

// Called once for each monitor, with `screens` carrying the address of the vector in workAreas. A
// monitor that gives no information is left out.
BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM screens)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        // The work area leaves out the taskbar: a 1920 x 1080 monitor with a 40 pixel taskbar at
        // the bottom gives 0, 0, 1920, 1040.
        const RECT &r = info.rcWork;
        reinterpret_cast<std::vector<Rect> *>(screens)->push_back(
                { int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top) });
    }
    // TRUE asks for the next monitor; FALSE would end the enumeration here.
    return TRUE;
}

std::vector<Rect> workAreas()
{
    std::vector<Rect> screens;
    // The enumeration is over when this call returns, so handing the callback the address of a
    // local is enough.
    EnumDisplayMonitors(nullptr, nullptr, &addWorkArea, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

HCURSOR waitCursor()
{
    // A system cursor loaded this way is shared, so nobody destroys it.
    return LoadCursorW(nullptr, MAKEINTRESOURCEW(32514)); // IDC_WAIT
}

} // namespace

bool TMainFM::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof windowClassInfo;
    windowClassInfo.lpfnWndProc = &TMainFM::windowProc;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_KELVANE));
    // The small icon is loaded at the system's small size, so that it need not be shrunk from the
    // large one.
    windowClassInfo.hIconSm = static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(IDI_KELVANE), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClassInfo.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    // A system colour stands for a class brush only as its number plus one.
    windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClassInfo.lpszClassName = windowClass;
    return RegisterClassExW(&windowClassInfo) != 0;
}

// Gives null when the class is not registered, when WM_NCCREATE returns FALSE or when onCreate
// fails. The size passed is that of the whole window, hence the frame added to the scaled client
// area. `storage` travels as the creation parameter to windowProc, which reads it back as const.
HWND TMainFM::create(HINSTANCE instance, const SettingsManager &storage)
{
    // The designed size at the resolution of the screen the window is likely to start on;
    // WM_DPICHANGED corrects it when it lands on another.
    const int dpi = dpiOf(nullptr);
    const Margins frame = frameAt(dpi);
    return CreateWindowExW(windowExStyle, windowClass, toWide(design::caption).c_str(), windowStyle,
                           CW_USEDEFAULT, CW_USEDEFAULT,
                           design::scaled(design::clientWidth, dpi) + frame.left + frame.right,
                           design::scaled(design::clientHeight, dpi) + frame.top + frame.bottom,
                           nullptr, nullptr, instance, const_cast<SettingsManager *>(&storage));
}

TMainFM::TMainFM(HWND window, const SettingsManager &storage) : m_window(window), m_storage(storage)
{ }

// Null until WM_NCCREATE has stored the object, and again once WM_NCDESTROY has cleared it, so
// callers must check the result.
TMainFM *TMainFM::of(HWND window)
{
    return reinterpret_cast<TMainFM *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TMainFM::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The object is stored before this message is dispatched, so the messages that follow,
    // WM_CREATE among them, already find it.
    if (message == WM_NCCREATE) {
        const auto *creation = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        const auto *storage = static_cast<const SettingsManager *>(creation->lpCreateParams);
        TMainFM *made = nullptr;
        try {
            made = new TMainFM(window, *storage);
        } catch (...) {
            // FALSE here makes CreateWindowExW give up and return null; an exception must not pass
            // through the system's code that called us.
            return FALSE;
        }
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    }
    // Null for messages that come before WM_NCCREATE, such as the first WM_GETMINMAXINFO; those
    // get the default handling.
    TMainFM *self = of(window);
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // Stays 0 when the handler throws, so the system still gets a definite answer.
    LRESULT result = 0;
    // No exception crosses the window procedure. The commands meet the behaviour's own error
    // boundary (MainForm::run); what the window's own code throws besides is shown the same way.
    try {
        result = self->dispatch(message, wParam, lParam);
    } catch (...) {
        showHandlerFailure(*self);
    }
    if (message == WM_NCDESTROY) {
        // The child windows are gone: what they drew with goes with the object.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // WM_NCDESTROY is the window's last message. The handle's data is cleared first, so that
        // `of` cannot return the deleted object.
        delete self;
    }
    return result;
}

// Cases that return 0 by themselves replace the system's default handling. That matters for
// WM_ACTIVATE, where the default would give the focus to the window itself, and for WM_CLOSE,
// where onClose destroys the window.
LRESULT TMainFM::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return onCreate() ? 0 : -1;
    case WM_SIZE:
        onSize();
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_GETMINMAXINFO:
        onGetMinMaxInfo(*reinterpret_cast<MINMAXINFO *>(lParam));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_DPICHANGED:
        // The high word is the vertical resolution, which equals the horizontal one in the low
        // word; `lParam` points to the rectangle the system proposes for the new resolution.
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
        return 0;
    case WM_SETCURSOR:
        // A control asks its parent first: while a command works, the wait cursor everywhere.
        if (!m_busy)
            return DefWindowProcW(m_window, message, wParam, lParam);
        SetCursor(waitCursor());
        return TRUE;
    case WM_CLOSE:
        onClose();
        return 0;
    case WM_DESTROY:
        onDestroy();
        return 0;
    default:
        return DefWindowProcW(m_window, message, wParam, lParam);
    }
}

// The steps depend on their order: the DPI scales the rest, controls must exist before they get
// fonts and glyphs, and the tips use both the buttons and m_font. The first step that fails stops
// the chain, so m_failure still names it. The form is made last because FormCreate may already use
// the controls through MainView.
bool TMainFM::onCreate()
{
    m_dpi = dpiOf(m_window);
    m_accelerators = acceleratorsFor(design::shortcuts);
    if (!m_accelerators)
        m_failure = texts::notGiven::keyTable;
    if (!m_accelerators || !createControls() || !applyFonts() || !applyGlyphs() || !createTips()) {
        refuseCreation();
        // This becomes -1 from WM_CREATE: the system destroys the window, and the object goes at
        // WM_NCDESTROY.
        return false;
    }
    m_form = std::make_unique<MainForm>(static_cast<MainView &>(*this), m_storage);
    m_form->run(&MainForm::FormCreate);
    layout();
    return true;
}

void TMainFM::refuseCreation() const
{
    // Read before anything else here, since later calls may overwrite the thread's error code.
    // Zero means that the system gave no reason, and the message then goes without one.
    const DWORD code = GetLastError();
    const std::u16string reason =
            code != ERROR_SUCCESS ? utf::fromUtf8(platform::win32::errorText(code)) : u"";
    const std::wstring text = toWide(texts::windowNotCreated(m_failure, reason));
    MessageBoxW(nullptr, text.c_str(), toWide(texts::windowNotCreatedCaption).c_str(),
                MB_OK | MB_ICONERROR);
}

bool TMainFM::createControls()
{
    // One index names the same control in the table, the design and m_controls. The order of
    // creation is also the order in which Tab walks, and layout preserves it with SWP_NOZORDER.
    for (std::size_t i = 0; i < controlCount; ++i) {
        m_controls.at(i) = controls::create(m_window, i, m_dpi);
        if (m_controls.at(i) == nullptr) {
            m_failure = texts::notGiven::control(utf::fromUtf8(controls::table.at(i).name));
            return false;
        }
    }
    if (!keepEditorKeys(mmProject())) {
        m_failure = texts::notGiven::editorKeys;
        return false;
    }
    return true;
}

// Both fonts are made before any control is touched, so a failure leaves the controls with the
// fonts they had, as onDpiChanged relies on.
bool TMainFM::applyFonts()
{
    holders::Font font = controls::controlFont(m_dpi);
    holders::Font editorFont = controls::editorFont(m_dpi);
    if (!font || !editorFont) {
        // Names the font that is missing: the editor's if the first was made, otherwise the
        // controls' font, also when both failed.
        m_failure = texts::notGiven::font(font ? design::editorFontName : design::fontName);
        return false;
    }
    for (const HWND handle : m_controls) {
        const HFONT chosen = handle == mmProject() ? editorFont.get() : font.get();
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(chosen), TRUE);
    }
    // Null on the first call, from onCreate; createTips then sets the font itself.
    if (m_tooltip != nullptr)
        SendMessageW(m_tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    // The controls have let go of the old fonts: they can go.
    m_font = std::move(font);
    m_editorFont = std::move(editorFont);
    return true;
}

bool TMainFM::applyGlyphs()
{
    for (std::size_t i = 0; i < controlCount; ++i) {
        const controls::Spec &spec = controls::table.at(i);
        if (spec.glyph == 0)
            continue;
        holders::ImageList images = controls::glyphImages(spec.glyph, m_dpi);
        if (!images) {
            m_failure = texts::notGiven::buttonGlyph(utf::fromUtf8(spec.name));
            return false;
        }
        // The button gets the new list before the assignment below destroys the old one, so it
        // does not hold a destroyed list in between. If a later glyph fails, the buttons already
        // done keep their new lists and the others their old ones.
        controls::setGlyph(control(i), images.get(), m_dpi);
        m_glyphs.at(i) = std::move(images);
    }
    return true;
}

bool TMainFM::createTips()
{
    m_tooltip = controls::createButtonTips(m_window, m_controls);
    // The Sort note: a balloon below the Sort button, shown until the next key or click.
    m_note = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (m_tooltip == nullptr || m_note == nullptr) {
        m_failure = texts::notGiven::tooltips;
        return false;
    }
    SendMessageW(m_tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(m_font.get()), TRUE);
    TOOLINFOW note{};
    note.cbSize = sizeof note;
    // A tracked tool does not react to the mouse: it shows and hides by TTM_TRACKACTIVATE.
    // TTF_ABSOLUTE puts it exactly at the point that TTM_TRACKPOSITION gives.
    note.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    note.hwnd = m_window;
    // The window and this number together identify the tool; the later messages in showSortNote
    // and hideSortNote must repeat both.
    note.uId = noteTool;
    note.lpszText = const_cast<wchar_t *>(L"");
    SendMessageW(m_note, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&note));
    return true;
}

void TMainFM::layout()
{
    RECT client{};
    GetClientRect(m_window, &client);
    // The moves are collected and carried out together, so the controls do not shift one after
    // another on the screen.
    HDWP moves = BeginDeferWindowPos(int(controlCount));
    for (std::size_t i = 0; i < controlCount && moves != nullptr; ++i) {
        // Each DeferWindowPos may return a different handle, which the next call must use. Null
        // means the batch is lost: the loop stops, EndDeferWindowPos is skipped and the controls
        // stay where they were.
        const Rect r = controls::place(i, control(i), m_font.get(), int(client.right),
                                       int(client.bottom), m_dpi);
        // A moved control draws itself anew rather than keeping bits copied from where it was,
        // which a parent that clips its children leaves blank.
        moves = DeferWindowPos(moves, control(i), nullptr, r.left, r.top, r.width, r.height,
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
    if (moves != nullptr)
        EndDeferWindowPos(moves);
    // Comes after the moves, because placeButtonTips reads the buttons' actual rectangles.
    if (m_tooltip != nullptr)
        controls::placeButtonTips(m_tooltip, m_window, m_controls);
    RedrawWindow(m_window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void TMainFM::onSize()
{
    layout();
}

void TMainFM::onGetMinMaxInfo(MINMAXINFO &limits) const
{
    // The smallest client area the design allows, in a frame for this window's DPI.
    const Margins frame = frameAt(m_dpi);
    // The limit is for the whole window, not its client area: a scaled minimum width of 400
    // between borders of 8 gives 416.
    limits.ptMinTrackSize.x =
            design::scaled(design::minClientWidth, m_dpi) + frame.left + frame.right;
    limits.ptMinTrackSize.y =
            design::scaled(design::minClientHeight, m_dpi) + frame.top + frame.bottom;
}

void TMainFM::onCommand(int id, int code, HWND control)
{
    const controls::Spec *spec = controls::withId(id);
    if (spec == nullptr)
        return; // Esc's IDCANCEL among them: the design has no cancel button.
    if (spec->command) {
        // A click comes from the button, a key from the accelerator table; the behaviour runs
        // either only while the button is enabled.
        const bool clicked = code == BN_CLICKED && control != nullptr;
        // The accelerator's message has 1 in the high word and no control handle, while a click
        // has BN_CLICKED, which is 0, and the button's handle. Other notifications from a button
        // match neither.
        const bool pressed = code == fromAccelerator && control == nullptr;
        if (clicked || pressed)
            runCommand(*spec->command);
    } else if (id == IDC_FILE && code == CBN_EDITUPDATE) {
        // Sent when the user edits the field's text, which is the moment to complete it.
        completeFileName();
    }
}

void TMainFM::runCommand(design::Command command)
{
    // Clicks, shortcuts and Enter all come through here. The old note goes before the command
    // runs, so that a note shown by the command itself stays.
    hideSortNote();
    m_form->command(command);
}

void TMainFM::onActivate(bool active)
{
    // The focus leaves with the window and comes back to the same control.
    if (!active) {
        // The focus is still on the control when the deactivation arrives; later GetFocus would no
        // longer name it.
        m_lastFocus = GetFocus();
        return;
    }
    // On the first activation nothing is remembered yet, so the file field gets the focus.
    if (m_lastFocus == nullptr || !IsChild(m_window, m_lastFocus))
        m_lastFocus = cbFile();
    SetFocus(m_lastFocus);
}

void TMainFM::onDpiChanged(int dpi, const RECT &suggested)
{
    // Set first, since the fonts, the glyphs, the frame and the layout below all read it.
    m_dpi = dpi;
    // Fonts and glyphs at the new monitor's size; the old ones stay where the new cannot be made.
    applyFonts();
    applyGlyphs();
    SetWindowPos(m_window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // SetWindowPos brings a WM_SIZE, and so a layout, when the size changes; this call covers a
    // window whose size stays the same while its fonts and glyphs do not.
    layout();
}

void TMainFM::onClose()
{
    // A failed write is shown, and the window still closes.
    if (IsWindowVisible(m_window))
        m_form->run(&MainForm::FormCloseQuery);
    // WM_DESTROY and WM_NCDESTROY are handled inside this call, so the object is already deleted
    // when it returns. Nothing after it may touch a member.
    DestroyWindow(m_window);
}

void TMainFM::onDestroy()
{
    // There is no form when onCreate failed. Otherwise the child windows still exist at this
    // point, so FormDestroy can still read them.
    if (m_form)
        m_form->run(&MainForm::FormDestroy);
    // Ends the message loop in wWinMain; the 0 becomes the program's exit code.
    PostQuitMessage(0);
}

void TMainFM::show(HWND window, int showCommand)
{
    TMainFM *self = of(window);
    if (self == nullptr)
        return;
    // FormShow runs while the window is still hidden, so what it changes is in place before the
    // user sees anything.
    self->m_form->run(&MainForm::FormShow);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    SetFocus(self->cbFile());
}

void TMainFM::hideSortNote()
{
    // Text in m_noteText also serves as the mark that the note is showing, so the many keys and
    // clicks that lead here send no message when there is none.
    if (!m_noteText.empty()) {
        TOOLINFOW note{};
        note.cbSize = sizeof note;
        note.hwnd = m_window;
        note.uId = noteTool;
        SendMessageW(m_note, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&note));
        m_noteText.clear();
    }
}

// ---- MainView --------------------------------------------------------------------------------

void TMainFM::setButtonEnabled(HWND button, bool enabled)
{
    // Asked before the change, because disabling the button can itself take the focus away.
    const bool hadFocus = GetFocus() == button;
    EnableWindow(button, enabled);
    // A disabled control takes no keys: the focus moves on, as in a dialog.
    if (hadFocus && !enabled)
        SetFocus(GetNextDlgTabItem(m_window, button, FALSE));
}

void TMainFM::setOpenEnabled(bool enabled)
{
    setButtonEnabled(btOpen(), enabled);
}

void TMainFM::setSortEnabled(bool enabled)
{
    setButtonEnabled(btSort(), enabled);
}

void TMainFM::setSaveEnabled(bool enabled)
{
    setButtonEnabled(btSave(), enabled);
}

std::u16string TMainFM::fileText() const
{
    return fromWide(windowText(cbFile()));
}

void TMainFM::setFileText(std::u16string_view text)
{
    // Keeps completeFileName from adding to a text that the program sets.
    m_completing = true;
    SetWindowTextW(cbFile(), toWide(text).c_str());
    m_completing = false;
}

std::vector<std::u16string> TMainFM::fileItems() const
{
    std::vector<std::u16string> items;
    const LRESULT count = SendMessageW(cbFile(), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // The length leaves out the terminating null, which CB_GETLBTEXT writes as well. For
        // "a.txt" the length is 5, the buffer holds 6, and the resize below brings it back to 5.
        std::wstring item(std::size_t(SendMessageW(cbFile(), CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1,
                          L'\0');
        item.resize(std::size_t(SendMessageW(cbFile(), CB_GETLBTEXT, WPARAM(i),
                                             reinterpret_cast<LPARAM>(item.data()))));
        items.push_back(fromWide(item));
    }
    return items;
}

void TMainFM::setFileItems(const std::vector<std::u16string> &items)
{
    // CB_RESETCONTENT empties the edit field along with the list, so the typed text is saved first
    // and put back at the end.
    const std::u16string text = fileText();
    SendMessageW(cbFile(), CB_RESETCONTENT, 0, 0);
    for (const std::u16string &item : items) {
        const std::wstring entry = toWide(item);
        // The combo box has no CBS_SORT style, so the entries keep the order of `items`.
        SendMessageW(cbFile(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    setFileText(text);
}

std::u16string TMainFM::editorText() const
{
    return fromWide(windowText(mmProject()));
}

void TMainFM::setEditorText(std::u16string_view text)
{
    // The editor's text limit applies to typing, not to this call, so failure shows in the return
    // value.
    if (!SetWindowTextW(mmProject(), toWide(text).c_str()))
        throw Error::tooLarge();
    // Ctrl+Z must not bring back the text that was there before.
    SendMessageW(mmProject(), EM_EMPTYUNDOBUFFER, 0, 0);
}

void TMainFM::replaceEditorText(std::u16string_view text)
{
    // A replaced selection is one step for Ctrl+Z.
    SendMessageW(mmProject(), EM_SETSEL, 0, -1);
    // TRUE makes the replacement undoable, which both the user's Ctrl+Z and the EM_UNDO below
    // need.
    SendMessageW(mmProject(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(toWide(text).c_str()));
    SendMessageW(mmProject(), EM_SETSEL, 0, 0);
    SendMessageW(mmProject(), EM_SCROLLCARET, 0, 0);
    // EM_REPLACESEL reports nothing and may insert only part of a text that exceeds the limit, so
    // the length is compared. If it differs, the old text is restored before the exception leaves.
    if (std::size_t(GetWindowTextLengthW(mmProject())) != text.size()) {
        SendMessageW(mmProject(), EM_UNDO, 0, 0);
        throw Error::tooLarge();
    }
}

void TMainFM::highlightLines(const std::vector<std::ptrdiff_t> &)
{
    // The plain edit control has one colour for all its text: nothing to mark.
}

void TMainFM::showSortNote(std::u16string_view note)
{
    // An earlier note goes first, and an empty `note` does no more than that.
    hideSortNote();
    if (note.empty())
        return;
    m_noteText = toWide(note);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_window;
    tool.uId = noteTool;
    tool.lpszText = m_noteText.data();
    // The text and the position are set before the note is activated, so it does not appear with
    // old text or in an old place.
    SendMessageW(m_note, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT button{};
    GetWindowRect(btSort(), &button);
    // Screen coordinates of the middle of the button's lower edge: from left 100 to right 180 with
    // bottom 60, the point is 140, 60.
    SendMessageW(m_note, TTM_TRACKPOSITION, 0,
                 MAKELPARAM((button.left + button.right) / 2, button.bottom));
    SendMessageW(m_note, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

// Calls must come in pairs, true and then false, without nesting: a second true would save the
// wait cursor as the one to go back to. SetCursor changes the cursor at once, and m_busy makes
// WM_SETCURSOR keep it while the mouse moves.
void TMainFM::setBusy(bool busy)
{
    m_busy = busy;
    if (busy)
        m_cursorBefore = SetCursor(waitCursor());
    else
        SetCursor(m_cursorBefore);
}

void TMainFM::setVersionText(std::u16string_view text)
{
    SetWindowTextW(laVersion(), toWide(text).c_str());
    // The label is as wide as its text and keeps its right edge, so a new text needs a new place.
    layout();
}

// Gives no value when the user cancels or the dialog fails. The flags do not demand an existing
// file, so the caller may get a name that has none behind it.
std::optional<std::u16string> TMainFM::runOpenDialog(const OpenDialogOptions &options)
{
    // "description|pattern|..." as the dialog takes it: each part ended by a null character,
    // the list by another.
    std::wstring filter = toWide(options.filter);
    // "Text|*.txt" becomes two parts with a null between them. The null added below ends the last
    // part, and the string's own terminator ends the list.
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');
    // The dialog adds the extension with a dot of its own.
    std::wstring defaultExt = toWide(options.defaultExt);
    if (!defaultExt.empty() && defaultExt.front() == L'.')
        defaultExt.erase(0, 1);
    // Filled with nulls, so the dialog starts without a file name; after it returns, the text is
    // cut at the first null.
    std::wstring name(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = m_window;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = DWORD(name.size());
    dialog.lpstrDefExt = defaultExt.c_str();
    // Relative names typed into the field keep meaning the folder the program started in.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    name.resize(name.find(L'\0'));
    return fromWide(name);
}

void TMainFM::showErrorBox(std::u16string_view caption, std::u16string_view text)
{
    MessageBoxW(m_window, toWide(text).c_str(), toWide(caption).c_str(), MB_OK | MB_ICONERROR);
}

bool TMainFM::askYesNo(std::u16string_view caption, std::u16string_view question)
{
    // No is the default button, so pressing Enter straight away answers false.
    return MessageBoxW(m_window, toWide(question).c_str(), toWide(caption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            == IDYES;
}

std::u16string TMainFM::executablePath() const
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that does not fit is cut and the buffer's size returned, so only a smaller length
        // is complete. With a path of 300 characters, the first try gives 260, the buffer grows to
        // 520, and the second gives 300. A failure returns 0 and so yields an empty path.
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length < path.size()) {
            path.resize(length);
            return fromWide(path);
        }
        path.resize(path.size() * 2);
    }
}

Rect TMainFM::windowPlace() const
{
    // The place of the window as it is when neither minimised nor maximised, frame included.
    RECT r{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!IsIconic(m_window) && !IsZoomed(m_window))
        GetWindowRect(m_window, &r);
    else if (GetWindowPlacement(m_window, &placement))
        r = placement.rcNormalPosition;
    return { int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top) };
}

int TMainFM::pixelsPerInch() const
{
    return m_dpi;
}

Margins TMainFM::windowFrame() const
{
    return frameAt(m_dpi);
}

void TMainFM::setWindowSize(int width, int height)
{
    // The size includes the frame; SWP_NOMOVE makes the two zeros before it count for nothing.
    SetWindowPos(m_window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainFM::setWindowPlace(const Rect &place)
{
    const Margins frame = frameAt(m_dpi);
    // `place` includes the frame, but reachablePlace takes the client area, so the frame comes off
    // here and goes back on below. With margins 8, 31, 8, 8, a place at 100, 100 of 816 x 639 has
    // its client area at 108, 131 of 800 x 600.
    const Rect client{ place.left + frame.left, place.top + frame.top,
                       place.width - frame.left - frame.right,
                       place.height - frame.top - frame.bottom };
    const Rect shown = reachablePlace(client, frame, workAreas());
    SetWindowPos(m_window, nullptr, shown.left - frame.left, shown.top - frame.top,
                 shown.width + frame.left + frame.right, shown.height + frame.top + frame.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
