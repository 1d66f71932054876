#pragma once

#include "common/filehistory.h"
#include "window/geometry.h"

#include <array>
#include <string_view>

// The main window as designed, at 96 pixels per inch: its caption and client size, its fonts,
// and each control's place, size, anchors, tab order and text. The Win32 window is built from
// this table. The Qt window's .ui holds the same places, sizes, tab order and texts, which its
// tests hold to this table; its fonts and its anchoring (anchoredPlace) come from here alone.
namespace design {

constexpr int pixelsPerInch = 96;
constexpr int pointsPerInch = 72; // a font's size in points is in 72nds of an inch
constexpr std::u16string_view caption = u"Сортировка файлов проекта";
constexpr int clientWidth = 782;
constexpr int clientHeight = 614;
// The controls' font, and the editor's (its height in pixels, negative as a character height).
constexpr std::u16string_view fontName = u"Tahoma";
constexpr int fontPoints = 9;
constexpr std::u16string_view editorFontName = u"Consolas";
constexpr int editorFontPixels = -12;
// The field's drop-down count: as many entries as the history keeps.
constexpr int dropDownCount = int(FileHistory::DropDownCount);
// The smallest client area the window can be given; a smaller editor is of no use.
constexpr int minClientWidth = 400;
constexpr int minClientHeight = 300;

// The three commands, and the key that runs each together with Ctrl while its button is
// enabled.
enum class Command { Open, Sort, Save };
struct Shortcut
{
    Command command;
    char16_t key; // an upper-case letter, pressed with Ctrl
};
constexpr std::array<Shortcut, 3> shortcuts = { {
        { Command::Open, u'O' },
        { Command::Sort, u'R' },
        { Command::Save, u'S' },
} };

enum class Kind { Label, Field, Button, Editor };

// The window edges a control keeps its distance to when the window is resized.
enum Anchor : unsigned { Left = 1, Top = 2, Right = 4, Bottom = 8 };

struct Control
{
    std::string_view name;
    Kind kind;
    Rect place;
    unsigned anchors;
    std::u16string_view text;
};

// In creation order, which is the tab order in both windows; a label never takes the focus.
constexpr std::array<Control, 6> controls = { {
        { "laVersion", Kind::Label, { 733, 592, 41, 14 }, Right | Bottom, u"Версия" },
        { "cbFile", Kind::Field, { 8, 13, 653, 22 }, Left | Top | Right, u"..." },
        { "btSort", Kind::Button, { 667, 47, 107, 33 }, Top | Right, u"Сортировка" },
        { "btSave", Kind::Button, { 667, 86, 107, 33 }, Top | Right, u"Записать" },
        { "btOpen", Kind::Button, { 667, 8, 107, 33 }, Top | Right, u"Открыть" },
        { "mmProject", Kind::Editor, { 8, 41, 653, 565 }, Left | Top | Right | Bottom, u"..." },
} };

// `value` designed at 96 pixels per inch, at `ppi`, rounded to the nearest pixel.
constexpr int scaled(int value, int ppi)
{
    return value >= 0 ? (value * ppi + pixelsPerInch / 2) / pixelsPerInch
                      : -((-value * ppi + pixelsPerInch / 2) / pixelsPerInch);
}

// Where `control` goes in a client area of `width` x `height` pixels at `ppi` pixels per inch:
// its designed distances to the edges it is anchored to are kept, scaled. `controlWidth` and
// `controlHeight` are its current size, which a control that fits its contents may change.
constexpr Rect anchoredPlace(const Control &control, int width, int height, int ppi,
                             int controlWidth, int controlHeight)
{
    const Rect d{ scaled(control.place.left, ppi), scaled(control.place.top, ppi),
                  scaled(control.place.width, ppi), scaled(control.place.height, ppi) };
    Rect r{ d.left, d.top, controlWidth, controlHeight };
    const int rightGap = scaled(clientWidth, ppi) - d.right();
    const int bottomGap = scaled(clientHeight, ppi) - d.bottom();
    if ((control.anchors & Left) && (control.anchors & Right))
        r.width = width - d.left - rightGap;
    else if (control.anchors & Right)
        r.left = width - rightGap - controlWidth;
    if ((control.anchors & Top) && (control.anchors & Bottom))
        r.height = height - d.top - bottomGap;
    else if (control.anchors & Bottom)
        r.top = height - bottomGap - controlHeight;
    return r;
}

} // namespace design
