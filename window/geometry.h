#pragma once

#include <vector>

// Places and sizes in pixels, in the form both windows share: the left, top, width and height of
// a rectangle, and the widths of a frame around one.
struct Rect
{
    int left = 0, top = 0, width = 0, height = 0;

    constexpr int right() const { return left + width; } // one past the last column
    constexpr int bottom() const { return top + height; } // one past the last row
    bool operator==(const Rect &) const = default;
};

struct Margins
{
    int left = 0, top = 0, right = 0, bottom = 0; // top: the title bar and the frame above
    bool operator==(const Margins &) const = default;
};

// Where a window restored at `client` (the area inside its frame; `frame` the frame's widths
// around it, its top the title bar) goes so that its title bar can be grabbed. `screens` are
// the screens' work areas. When one of them holds enough of the title bar to grab, the place
// stays exactly as it is. Otherwise the window is centred on the nearest screen, keeping its
// size where it fits and shrunk to that screen where not. Without screens nothing moves.
Rect reachablePlace(const Rect &client, const Margins &frame, const std::vector<Rect> &screens);
