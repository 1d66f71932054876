#pragma once

// The Win32 window's controls: which window class, style and glyph stands for each control of
// the design table, and how one is made and placed. Creation and layout both walk this table.

#include "winapp/holders.h"
#include "winapp/resource.h"
#include "window/design.h"

#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace controls {

struct Spec
{
    std::string_view name; // the design's name, which this entry stands for
    int id;
    const wchar_t *windowClass;
    DWORD exStyle;
    DWORD style; // beyond WS_CHILD | WS_VISIBLE
    int glyph; // the icon of a button's glyph; 0 for none
    std::optional<design::Command> command; // what a button runs
};

// One entry for each entry of design::controls, in the same order.
inline constexpr std::array<Spec, design::controls.size()> table = { {
        { "laVersion", IDC_VERSION, WC_STATICW, 0, SS_RIGHT | SS_NOPREFIX, 0, std::nullopt },
        { "cbFile", IDC_FILE, WC_COMBOBOXW, 0,
          WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, std::nullopt },
        { "btSort", IDC_SORT, WC_BUTTONW, 0, WS_TABSTOP | BS_PUSHBUTTON, IDI_SORT,
          design::Command::Sort },
        { "btSave", IDC_SAVE, WC_BUTTONW, 0, WS_TABSTOP | BS_PUSHBUTTON, IDI_SAVE,
          design::Command::Save },
        { "btOpen", IDC_OPEN, WC_BUTTONW, 0, WS_TABSTOP | BS_PUSHBUTTON, IDI_OPEN,
          design::Command::Open },
        // No horizontal scroll bar and no ES_AUTOHSCROLL: long lines wrap.
        { "mmProject", IDC_PROJECT, WC_EDITW, WS_EX_CLIENTEDGE,
          WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL, 0,
          std::nullopt },
} };

constexpr bool followsDesign()
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].name != design::controls[i].name)
            return false;
    }
    return true;
}
static_assert(followsDesign(), "one entry for each designed control, in the design's order");

// The index of the control named `name` in both tables.
consteval std::size_t indexOf(std::string_view name)
{
    std::size_t i = 0;
    while (table.at(i).name != name)
        ++i;
    return i;
}

// The entry whose control has the identifier `id`, or null.
constexpr const Spec *withId(int id)
{
    for (const Spec &spec : table) {
        if (spec.id == id)
            return &spec;
    }
    return nullptr;
}

// The identifier of the button that runs `command`.
constexpr int idOf(design::Command command)
{
    for (const Spec &spec : table) {
        if (spec.command == command)
            return spec.id;
    }
    return 0;
}

// Makes the control at `index` as a child of `parent`, at its designed place scaled to `dpi`;
// null when the system refuses (GetLastError says why).
HWND create(HWND parent, std::size_t index, int dpi);

// The font of the controls or the editor's at `dpi`; null when the system has none to give.
holders::Font controlFont(int dpi);
holders::Font editorFont(int dpi);

// A button's image list for its glyph `icon` at `dpi`, with a faded glyph for its disabled
// state; null when it cannot be made. The button does not own it.
holders::ImageList glyphImages(int icon, int dpi);
// Shows `images` left of `button`'s text.
void setGlyph(HWND button, HIMAGELIST images, int dpi);

// A tooltip window over `parent` that gives each button among `made` (made from the table, in
// its order) its caption and the key that runs it; null when the system refuses.
// Each tip is also the parent's over its button's place, where the mouse goes while the
// button is disabled; placeButtonTips keeps those places where the buttons are.
HWND createButtonTips(HWND parent, std::span<const HWND, table.size()> made);
void placeButtonTips(HWND tips, HWND parent, std::span<const HWND, table.size()> made);

// Where the control at `index` goes in a client area of `width` x `height` at `dpi`: its window
// rectangle, a drop-down field's list included. The label is as wide as its text in `font`.
Rect place(std::size_t index, HWND control, HFONT font, int width, int height, int dpi);

} // namespace controls
