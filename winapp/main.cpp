#include "main.h"

#include "capacity.h"
#include "design.h"
#include "error.h"
#include "resource.h"
#include "win32text.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <utility>

namespace {

constexpr wchar_t windowClass[] = L"TMainFM";
constexpr DWORD windowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Tab between the controls as in a dialog: IsDialogMessage looks for this.
constexpr DWORD windowExStyle = WS_EX_CONTROLPARENT;
// The command an accelerator sends carries 1 where a control's notification code would be.
constexpr int fromAccelerator = 1;
// The buttons' glyphs are 16 x 16 at 96 pixels per inch.
constexpr int glyphSize = 16;
constexpr int pointsPerInch = 72;

// A function of the system that older Windows lack, looked up where it is used.
template<typename Function>
Function systemFunction(const wchar_t *module, const char *name)
{
    const HMODULE handle = GetModuleHandleW(module);
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(handle, name)));
}

// The pixels per inch of the monitor `window` is on (of the system before Windows 10).
int dpiOf(HWND window)
{
    using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
    static const auto getDpiForWindow =
            systemFunction<GetDpiForWindowFunction>(L"user32.dll", "GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        if (const UINT dpi = getDpiForWindow(window); dpi > 0)
            return int(dpi);
    }
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : design::pixelsPerInch;
}

// The frame around a client area at `dpi`: title bar and borders.
Margins frameAt(int dpi)
{
    using AdjustFunction = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi =
            systemFunction<AdjustFunction>(L"user32.dll", "AdjustWindowRectExForDpi");
    RECT r{ 0, 0, 0, 0 };
    if (adjustForDpi != nullptr)
        adjustForDpi(&r, windowStyle, FALSE, windowExStyle, UINT(dpi));
    else
        AdjustWindowRectEx(&r, windowStyle, FALSE, windowExStyle);
    return { int(-r.left), int(-r.top), int(r.right), int(r.bottom) };
}

std::wstring windowText(HWND window)
{
    std::wstring text(std::size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(std::size_t(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM screens)
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) {
        const RECT &r = info.rcWork;
        reinterpret_cast<std::vector<Rect> *>(screens)->push_back(
                { int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top) });
    }
    return TRUE;
}

std::vector<Rect> workAreas()
{
    std::vector<Rect> screens;
    EnumDisplayMonitors(nullptr, nullptr, &addWorkArea, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

// `pitch` FIXED_PITCH | FF_MODERN asks for a monospaced face where `name` is missing, so that
// the aligned unit lines stay aligned.
HFONT createFont(int height, std::u16string_view name, BYTE pitch = DEFAULT_PITCH)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = pitch;
    const std::wstring face = toWide(name);
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// The key that runs a button, as its tip names it.
std::wstring shortcutOf(int id)
{
    switch (id) {
    case IDC_OPEN:
        return L"Ctrl+O";
    case IDC_SORT:
        return L"Ctrl+R";
    case IDC_SAVE:
        return L"Ctrl+S";
    default:
        return {};
    }
}

// Gives `button` its glyph: an image list with the glyph for every state of the button and a
// faded one for its disabled state, left of the text.
void setGlyph(HWND button, HINSTANCE instance, int icon, int size)
{
    // The states' order in a button's image list: normal, hot, pressed, disabled, default,
    // stylus hot.
    constexpr int states = 6;
    constexpr int disabledState = 3;
    constexpr int disabledOffset = IDI_OPEN_DISABLED - IDI_OPEN;
    const HIMAGELIST images = ImageList_Create(size, size, ILC_COLOR32, states, 0);
    const auto load = [&](int id) {
        return static_cast<HICON>(
                LoadImageW(instance, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
    };
    const HICON normal = load(icon);
    const HICON disabled = load(icon + disabledOffset);
    for (int state = 0; state < states; ++state)
        ImageList_AddIcon(images, state == disabledState ? disabled : normal);
    DestroyIcon(normal);
    DestroyIcon(disabled);
    BUTTON_IMAGELIST list{};
    list.himl = images;
    list.margin = { size / 4, 0, 0, 0 };
    list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

} // namespace

bool TMainFM::registerClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClassInfo{};
    windowClassInfo.cbSize = sizeof windowClassInfo;
    windowClassInfo.lpfnWndProc = &TMainFM::windowProc;
    windowClassInfo.hInstance = instance;
    windowClassInfo.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_KELVANE));
    windowClassInfo.hIconSm = static_cast<HICON>(
            LoadImageW(instance, MAKEINTRESOURCEW(IDI_KELVANE), IMAGE_ICON,
                       GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    windowClassInfo.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClassInfo.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClassInfo.lpszClassName = windowClass;
    return RegisterClassExW(&windowClassInfo) != 0;
}

TMainFM *TMainFM::create(HINSTANCE instance, const SettingsManager &storage)
{
    // The designed size at the resolution of the screen the window is likely to start on;
    // WM_DPICHANGED corrects it when it lands on another.
    const int dpi = dpiOf(nullptr);
    const Margins frame = frameAt(dpi);
    const HWND window = CreateWindowExW(
            windowExStyle, windowClass, toWide(design::caption).c_str(), windowStyle, CW_USEDEFAULT,
            CW_USEDEFAULT, design::scaled(design::clientWidth, dpi) + frame.left + frame.right,
            design::scaled(design::clientHeight, dpi) + frame.top + frame.bottom, nullptr, nullptr,
            instance, const_cast<SettingsManager *>(&storage));
    if (window == nullptr)
        return nullptr;
    return reinterpret_cast<TMainFM *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

TMainFM::TMainFM(HWND window, const SettingsManager &storage) : m_window(window), m_storage(storage)
{ }

LRESULT CALLBACK TMainFM::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto *creation = reinterpret_cast<const CREATESTRUCTW *>(lParam);
        const auto *storage = static_cast<const SettingsManager *>(creation->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(new TMainFM(window, *storage)));
    }
    auto *self = reinterpret_cast<TMainFM *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    // The window's error boundary: no exception crosses the window procedure.
    try {
        result = self->dispatch(message, wParam, lParam);
    } catch (...) {
        showHandlerFailure(*self);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        delete self;
    }
    return result;
}

LRESULT TMainFM::dispatch(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        onCreate();
        return 0;
    case WM_SIZE:
        onSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_ACTIVATE:
        onActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_DPICHANGED:
        onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT *>(lParam));
        return 0;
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

void TMainFM::onCreate()
{
    m_dpi = dpiOf(m_window);
    createControls();
    applyFonts();
    m_accelerators = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDA_MAIN));
    m_form = std::make_unique<MainForm>(static_cast<MainView &>(*this), m_storage);
    m_form->run(&MainForm::FormCreate);
    layout();
}

void TMainFM::createControls()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const int glyph = design::scaled(glyphSize, m_dpi);
    for (const design::Control &control : design::controls) {
        const std::wstring text = toWide(control.text);
        const Rect r{ design::scaled(control.place.left, m_dpi),
                      design::scaled(control.place.top, m_dpi),
                      design::scaled(control.place.width, m_dpi),
                      design::scaled(control.place.height, m_dpi) };
        auto make = [&](DWORD exStyle, const wchar_t *kind, DWORD style, int id) {
            return CreateWindowExW(exStyle, kind, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                                   r.left, r.top, r.width, r.height, m_window,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                                   nullptr);
        };
        auto makeButton = [&](int id, int icon) {
            const HWND button = make(0, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON, id);
            setGlyph(button, instance, icon, glyph);
            return button;
        };
        if (control.name == "laVersion") {
            laVersion = make(0, WC_STATICW, SS_RIGHT | SS_NOPREFIX, IDC_VERSION);
        } else if (control.name == "cbFile") {
            cbFile = make(0, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                          IDC_FILE);
            SendMessageW(cbFile, CB_SETMINVISIBLE, design::dropDownCount, 0);
            SetWindowTextW(cbFile, text.c_str()); // a combo box takes no text at creation
        } else if (control.name == "btSort") {
            btSort = makeButton(IDC_SORT, IDI_SORT);
        } else if (control.name == "btSave") {
            btSave = makeButton(IDC_SAVE, IDI_SAVE);
        } else if (control.name == "btOpen") {
            btOpen = makeButton(IDC_OPEN, IDI_OPEN);
        } else if (control.name == "mmProject") {
            // No horizontal scroll bar and no ES_AUTOHSCROLL: long lines wrap.
            mmProject = make(WS_EX_CLIENTEDGE, WC_EDITW,
                             WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN
                                     | ES_NOHIDESEL,
                             IDC_PROJECT);
            SendMessageW(mmProject, EM_SETLIMITTEXT, WPARAM(MemoCapacity), 0);
        }
    }

    // Each button's tip names its key, as the Qt window's do.
    m_tooltip =
            CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr, instance, nullptr);
    for (const HWND button : { btOpen, btSort, btSave }) {
        std::wstring tip = windowText(button) + L" (" + shortcutOf(GetDlgCtrlID(button)) + L")";
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_window;
        tool.uId = reinterpret_cast<UINT_PTR>(button);
        tool.lpszText = tip.data();
        SendMessageW(m_tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    // The Sort note: a balloon below the Sort button, shown until the next key or click.
    m_note = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_BALLOON | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_window, nullptr,
                             instance, nullptr);
    TOOLINFOW note{};
    note.cbSize = sizeof note;
    note.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    note.hwnd = m_window;
    note.uId = 1;
    note.lpszText = const_cast<wchar_t *>(L"");
    SendMessageW(m_note, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&note));
}

void TMainFM::applyFonts()
{
    const HFONT font =
            createFont(-MulDiv(design::fontPoints, m_dpi, pointsPerInch), design::fontName);
    const HFONT editorFont = createFont(design::scaled(design::editorFontPixels, m_dpi),
                                        design::editorFontName, FIXED_PITCH | FF_MODERN);
    for (const HWND control : { laVersion, cbFile, btSort, btSave, btOpen })
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageW(mmProject, WM_SETFONT, reinterpret_cast<WPARAM>(editorFont), TRUE);
    SendMessageW(m_tooltip, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (m_font != nullptr)
        DeleteObject(m_font);
    if (m_editorFont != nullptr)
        DeleteObject(m_editorFont);
    m_font = font;
    m_editorFont = editorFont;
}

void TMainFM::layout()
{
    RECT client{};
    GetClientRect(m_window, &client);
    const HDWP moves = BeginDeferWindowPos(int(design::controls.size()));
    HDWP current = moves;
    for (const design::Control &control : design::controls) {
        const HWND handle = GetDlgItem(m_window, [&] {
            if (control.name == "laVersion")
                return IDC_VERSION;
            if (control.name == "cbFile")
                return IDC_FILE;
            if (control.name == "btSort")
                return IDC_SORT;
            if (control.name == "btSave")
                return IDC_SAVE;
            if (control.name == "btOpen")
                return IDC_OPEN;
            return IDC_PROJECT;
        }());
        int width = design::scaled(control.place.width, m_dpi);
        int height = design::scaled(control.place.height, m_dpi);
        if (control.kind == design::Kind::Label) {
            // The label is as wide as its text, and keeps its right edge.
            const std::wstring text = windowText(handle);
            const HDC dc = GetDC(handle);
            const HGDIOBJ old = SelectObject(dc, m_font);
            SIZE extent{};
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(handle, dc);
            width = int(extent.cx);
            height = std::max(height, int(extent.cy));
        }
        const Rect r = design::anchoredPlace(control, int(client.right), int(client.bottom), m_dpi,
                                             width, height);
        // A drop-down field's window holds its list too: room for the design's count of names.
        const int windowHeight = control.kind == design::Kind::Field
                ? r.height + design::dropDownCount * r.height
                : r.height;
        if (current != nullptr)
            current = DeferWindowPos(current, handle, nullptr, r.left, r.top, r.width, windowHeight,
                                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (current != nullptr)
        EndDeferWindowPos(current);
}

void TMainFM::fitVersionLabel()
{
    layout();
}

void TMainFM::onSize(int, int)
{
    layout();
}

void TMainFM::onCommand(int id, int code, HWND control)
{
    void (MainForm::*handler)() = nullptr;
    HWND button = nullptr;
    switch (id) {
    case IDC_OPEN:
        handler = &MainForm::btOpenClick;
        button = btOpen;
        break;
    case IDC_SORT:
        handler = &MainForm::btSortClick;
        button = btSort;
        break;
    case IDC_SAVE:
        handler = &MainForm::btSaveClick;
        button = btSave;
        break;
    case IDC_FILE:
        if (code == CBN_EDITUPDATE)
            completeFileName();
        return;
    default:
        return;
    }
    // A click comes from an enabled button; a key works only while its button is enabled.
    const bool clicked = code == BN_CLICKED && control == button;
    const bool pressed = code == fromAccelerator && control == nullptr && IsWindowEnabled(button);
    if (clicked || pressed) {
        hideSortNote();
        m_form->run(handler);
    }
}

void TMainFM::clickIfEnabled(int id)
{
    const HWND button = GetDlgItem(m_window, id);
    if (IsWindowEnabled(button))
        onCommand(id, BN_CLICKED, button);
}

void TMainFM::onActivate(bool active)
{
    // The focus leaves with the window and comes back to the same control.
    if (!active) {
        m_lastFocus = GetFocus();
        return;
    }
    if (m_lastFocus == nullptr || !IsChild(m_window, m_lastFocus))
        m_lastFocus = cbFile;
    SetFocus(m_lastFocus);
}

void TMainFM::onDpiChanged(int dpi, const RECT &suggested)
{
    m_dpi = dpi;
    applyFonts();
    // The glyphs again, at the new monitor's size.
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::pair<HWND, int> buttons[] = { { btOpen, IDI_OPEN },
                                             { btSort, IDI_SORT },
                                             { btSave, IDI_SAVE } };
    for (const auto &[button, icon] : buttons) {
        BUTTON_IMAGELIST old{};
        const bool hadGlyph =
                SendMessageW(button, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&old)) != 0;
        setGlyph(button, instance, icon, design::scaled(glyphSize, m_dpi));
        if (hadGlyph)
            ImageList_Destroy(old.himl);
    }
    SetWindowPos(m_window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    layout();
}

void TMainFM::onClose()
{
    // A failed write is shown, and the window still closes.
    if (IsWindowVisible(m_window))
        m_form->run(&MainForm::FormCloseQuery);
    DestroyWindow(m_window);
}

void TMainFM::onDestroy()
{
    if (m_form)
        m_form->run(&MainForm::FormDestroy);
    if (m_accelerators != nullptr)
        DestroyAcceleratorTable(m_accelerators);
    for (const HWND button : { btOpen, btSort, btSave }) {
        BUTTON_IMAGELIST list{};
        if (SendMessageW(button, BCM_GETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list)))
            ImageList_Destroy(list.himl);
    }
    DestroyWindow(m_note);
    DestroyWindow(m_tooltip);
    DeleteObject(m_font);
    DeleteObject(m_editorFont);
    PostQuitMessage(0);
}

void TMainFM::show(int showCommand)
{
    m_form->run(&MainForm::FormShow);
    ShowWindow(m_window, showCommand);
    UpdateWindow(m_window);
    SetFocus(cbFile);
}

bool TMainFM::preTranslate(MSG &message)
{
    const HWND focus = GetFocus();
    const bool inField = focus != nullptr && (focus == cbFile || IsChild(cbFile, focus));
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
    if (m_accelerators != nullptr && TranslateAcceleratorW(m_window, m_accelerators, &message))
        return true;
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN) {
        // Enter on a button clicks it; Enter in the field runs Open (unless its list is open,
        // where Enter picks the entry).
        if (focus == btOpen || focus == btSort || focus == btSave) {
            clickIfEnabled(GetDlgCtrlID(focus));
            return true;
        }
        if (inField && !SendMessageW(cbFile, CB_GETDROPPEDSTATE, 0, 0)) {
            clickIfEnabled(IDC_OPEN);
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
    const std::wstring typed = windowText(cbFile);
    if (typed.empty())
        return;
    const LRESULT found = SendMessageW(cbFile, CB_FINDSTRING, WPARAM(-1),
                                       reinterpret_cast<LPARAM>(typed.c_str()));
    if (found == CB_ERR)
        return;
    std::wstring entry(std::size_t(SendMessageW(cbFile, CB_GETLBTEXTLEN, WPARAM(found), 0)) + 1,
                       L'\0');
    entry.resize(std::size_t(SendMessageW(cbFile, CB_GETLBTEXT, WPARAM(found),
                                          reinterpret_cast<LPARAM>(entry.data()))));
    if (entry.size() <= typed.size())
        return;
    m_completing = true;
    SetWindowTextW(cbFile, (typed + entry.substr(typed.size())).c_str());
    SendMessageW(cbFile, CB_SETEDITSEL, 0, MAKELPARAM(typed.size(), -1));
    m_completing = false;
}

void TMainFM::hideSortNote()
{
    if (!m_noteText.empty()) {
        TOOLINFOW note{};
        note.cbSize = sizeof note;
        note.hwnd = m_window;
        note.uId = 1;
        SendMessageW(m_note, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&note));
        m_noteText.clear();
    }
}

// ---- MainView --------------------------------------------------------------------------------

void TMainFM::setButtonEnabled(HWND button, bool enabled)
{
    const bool hadFocus = GetFocus() == button;
    EnableWindow(button, enabled);
    // A disabled control takes no keys: the focus moves on, as in a dialog.
    if (hadFocus && !enabled)
        SetFocus(GetNextDlgTabItem(m_window, button, FALSE));
}

void TMainFM::setOpenEnabled(bool enabled)
{
    setButtonEnabled(btOpen, enabled);
}

void TMainFM::setSortEnabled(bool enabled)
{
    setButtonEnabled(btSort, enabled);
}

void TMainFM::setSaveEnabled(bool enabled)
{
    setButtonEnabled(btSave, enabled);
}

std::u16string TMainFM::fileText() const
{
    return fromWide(windowText(cbFile));
}

void TMainFM::setFileText(std::u16string_view text)
{
    m_completing = true;
    SetWindowTextW(cbFile, toWide(text).c_str());
    m_completing = false;
}

std::vector<std::u16string> TMainFM::fileItems() const
{
    std::vector<std::u16string> items;
    const LRESULT count = SendMessageW(cbFile, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        std::wstring item(std::size_t(SendMessageW(cbFile, CB_GETLBTEXTLEN, WPARAM(i), 0)) + 1,
                          L'\0');
        item.resize(std::size_t(SendMessageW(cbFile, CB_GETLBTEXT, WPARAM(i),
                                             reinterpret_cast<LPARAM>(item.data()))));
        items.push_back(fromWide(item));
    }
    return items;
}

void TMainFM::setFileItems(const std::vector<std::u16string> &items)
{
    const std::u16string text = fileText();
    SendMessageW(cbFile, CB_RESETCONTENT, 0, 0);
    for (const std::u16string &item : items) {
        const std::wstring entry = toWide(item);
        SendMessageW(cbFile, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    setFileText(text);
}

std::u16string TMainFM::editorText() const
{
    return fromWide(windowText(mmProject));
}

void TMainFM::setEditorText(std::u16string_view text)
{
    // The edit control ends its text at a null character: the rest would be lost on Save.
    if (text.find(u'\0') != std::u16string_view::npos)
        throw Error("The file holds a null character, which the editor cannot show");
    if (!SetWindowTextW(mmProject, toWide(text).c_str()))
        throw Error::tooLarge();
    SendMessageW(mmProject, EM_EMPTYUNDOBUFFER, 0, 0);
}

void TMainFM::replaceEditorText(std::u16string_view text)
{
    if (text.find(u'\0') != std::u16string_view::npos)
        throw Error("The file holds a null character, which the editor cannot show");
    // A replaced selection is one step for Ctrl+Z.
    SendMessageW(mmProject, EM_SETSEL, 0, -1);
    SendMessageW(mmProject, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(toWide(text).c_str()));
    SendMessageW(mmProject, EM_SETSEL, 0, 0);
    SendMessageW(mmProject, EM_SCROLLCARET, 0, 0);
    if (std::size_t(GetWindowTextLengthW(mmProject)) != text.size()) {
        SendMessageW(mmProject, EM_UNDO, 0, 0);
        throw Error::tooLarge();
    }
}

void TMainFM::highlightLines(const std::vector<std::ptrdiff_t> &)
{
    // The plain edit control has one colour for all its text: nothing to mark.
}

void TMainFM::showSortNote(std::u16string_view note)
{
    hideSortNote();
    if (note.empty())
        return;
    m_noteText = toWide(note);
    TOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = m_window;
    tool.uId = 1;
    tool.lpszText = m_noteText.data();
    SendMessageW(m_note, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    RECT button{};
    GetWindowRect(btSort, &button);
    SendMessageW(m_note, TTM_TRACKPOSITION, 0,
                 MAKELPARAM((button.left + button.right) / 2, button.bottom));
    SendMessageW(m_note, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void TMainFM::setVersionText(std::u16string_view text)
{
    SetWindowTextW(laVersion, toWide(text).c_str());
    fitVersionLabel();
}

std::optional<std::u16string> TMainFM::runOpenDialog(const OpenDialogOptions &options)
{
    // "description|pattern|..." as the dialog takes it: each part ended by a null character,
    // the list by another.
    std::wstring filter = toWide(options.filter);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.push_back(L'\0');
    // The dialog adds the extension with a dot of its own.
    std::wstring defaultExt = toWide(options.defaultExt);
    if (!defaultExt.empty() && defaultExt.front() == L'.')
        defaultExt.erase(0, 1);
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
    return MessageBoxW(m_window, toWide(question).c_str(), toWide(caption).c_str(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2)
            == IDYES;
}

std::u16string TMainFM::executablePath() const
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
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

void TMainFM::setWindowSize(int width, int height)
{
    SetWindowPos(m_window, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TMainFM::setWindowPlace(const Rect &place)
{
    const Margins frame = frameAt(m_dpi);
    const Rect client{ place.left + frame.left, place.top + frame.top,
                       place.width - frame.left - frame.right,
                       place.height - frame.top - frame.bottom };
    const Rect shown = reachablePlace(client, frame, workAreas());
    SetWindowPos(m_window, nullptr, shown.left - frame.left, shown.top - frame.top,
                 shown.width + frame.left + frame.right, shown.height + frame.top + frame.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}
