#include "winapp/controls.h"

#include "common/capacity.h"
#include "winapp/win32text.h"
#include "window/texts.h"

#include <algorithm>
#include <string>

namespace controls {

namespace {

// The buttons' glyphs are 16 x 16 at 96 pixels per inch.
constexpr int glyphSize = 16;
constexpr int pointsPerInch = 72;

// `pitch` FIXED_PITCH | FF_MODERN asks for a monospaced face where `name` is missing, so that
// the aligned unit lines stay aligned.
holders::Font createFont(int height, std::u16string_view name, BYTE pitch)
{
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = pitch;
    const std::wstring face = toWide(name);
    face.copy(font.lfFaceName, LF_FACESIZE - 1);
    return holders::Font(CreateFontIndirectW(&font));
}

// The parent's own tool over the place of the button at `index`. Small numbers: a tool
// identified by its window has that window's handle, which is never one of them.
UINT_PTR disabledTipId(std::size_t index)
{
    return UINT_PTR(index) + 1;
}

} // namespace

HWND create(HWND parent, std::size_t index, int dpi)
{
    const Spec &spec = table.at(index);
    const design::Control &control = design::controls.at(index);
    const std::wstring text = toWide(control.text);
    const HWND handle = CreateWindowExW(
            spec.exStyle, spec.windowClass, text.c_str(), WS_CHILD | WS_VISIBLE | spec.style,
            design::scaled(control.place.left, dpi), design::scaled(control.place.top, dpi),
            design::scaled(control.place.width, dpi), design::scaled(control.place.height, dpi),
            parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
            GetModuleHandleW(nullptr), nullptr);
    if (handle == nullptr)
        return nullptr;
    switch (control.kind) {
    case design::Kind::Field:
        SendMessageW(handle, CB_SETMINVISIBLE, design::dropDownCount, 0);
        SetWindowTextW(handle, text.c_str()); // a combo box takes no text at creation
        break;
    case design::Kind::Editor:
        SendMessageW(handle, EM_SETLIMITTEXT, WPARAM(MemoCapacity), 0);
        break;
    case design::Kind::Label:
    case design::Kind::Button:
        break;
    }
    return handle;
}

holders::Font controlFont(int dpi)
{
    return createFont(-MulDiv(design::fontPoints, dpi, pointsPerInch), design::fontName,
                      DEFAULT_PITCH);
}

holders::Font editorFont(int dpi)
{
    return createFont(design::scaled(design::editorFontPixels, dpi), design::editorFontName,
                      FIXED_PITCH | FF_MODERN);
}

holders::ImageList glyphImages(int icon, int dpi)
{
    // The states' order in a button's image list: normal, hot, pressed, disabled, default,
    // stylus hot.
    constexpr int states = 6;
    constexpr int disabledState = 3;
    constexpr int disabledOffset = IDI_OPEN_DISABLED - IDI_OPEN;
    const int size = design::scaled(glyphSize, dpi);
    holders::ImageList images(ImageList_Create(size, size, ILC_COLOR32, states, 0));
    if (!images)
        return images;
    const auto load = [&](int id) {
        return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                             IMAGE_ICON, size, size, 0));
    };
    const HICON normal = load(icon);
    const HICON disabled = load(icon + disabledOffset);
    bool complete = normal != nullptr && disabled != nullptr;
    for (int state = 0; complete && state < states; ++state)
        complete = ImageList_AddIcon(images.get(), state == disabledState ? disabled : normal) >= 0;
    if (normal != nullptr)
        DestroyIcon(normal);
    if (disabled != nullptr)
        DestroyIcon(disabled);
    if (!complete)
        images.reset();
    return images;
}

void setGlyph(HWND button, HIMAGELIST images, int dpi)
{
    BUTTON_IMAGELIST list{};
    list.himl = images;
    list.margin = { design::scaled(glyphSize, dpi) / 4, 0, 0, 0 };
    list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
    SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&list));
}

HWND createButtonTips(HWND parent, std::span<const HWND, table.size()> made)
{
    const HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                      WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    if (tips == nullptr)
        return nullptr;
    for (const design::Shortcut &shortcut : design::shortcuts) {
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (table.at(i).command != shortcut.command)
                continue;
            std::wstring tip = toWide(texts::tooltip(design::controls.at(i).text, shortcut.key));
            TOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = parent;
            tool.uId = reinterpret_cast<UINT_PTR>(made[i]);
            tool.lpszText = tip.data();
            SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
            // A disabled button gets no mouse: the window under it does, so the tip is the
            // window's too, over the button's place (placeButtonTips).
            tool.uFlags = TTF_SUBCLASS;
            tool.uId = disabledTipId(i);
            SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
    return tips;
}

void placeButtonTips(HWND tips, HWND parent, std::span<const HWND, table.size()> made)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (!table.at(i).command)
            continue;
        TOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = parent;
        tool.uId = disabledTipId(i);
        GetWindowRect(made[i], &tool.rect);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&tool.rect), 2);
        SendMessageW(tips, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

Rect place(std::size_t index, HWND control, HFONT font, int width, int height, int dpi)
{
    const design::Control &designed = design::controls.at(index);
    int controlWidth = design::scaled(designed.place.width, dpi);
    int controlHeight = design::scaled(designed.place.height, dpi);
    if (designed.kind == design::Kind::Label) {
        // The label is as wide as its text, and keeps its right edge.
        const std::wstring text = windowText(control);
        const holders::WindowDC dc(control, font);
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), text.c_str(), int(text.size()), &extent);
        controlWidth = int(extent.cx);
        controlHeight = std::max(controlHeight, int(extent.cy));
    }
    Rect r = design::anchoredPlace(designed, width, height, dpi, controlWidth, controlHeight);
    // A drop-down field's window holds its list too: room for the design's count of names.
    if (designed.kind == design::Kind::Field)
        r.height += design::dropDownCount * r.height;
    return r;
}

} // namespace controls
