#include "window/geometry.h"

#include <algorithm>
#include <cstdint>

namespace {

// Less of the title bar than this on a screen cannot be grabbed with the mouse: a window
// showing only a sliver of it is as lost as one showing none.
constexpr int gripWidth = 32;
constexpr int gripHeight = 8;

Rect intersected(const Rect &a, const Rect &b)
{
    const int left = std::max(a.left, b.left);
    const int top = std::max(a.top, b.top);
    const int right = std::min(a.right(), b.right());
    const int bottom = std::min(a.bottom(), b.bottom());
    return { left, top, std::max(0, right - left), std::max(0, bottom - top) };
}

// The square of the gap between two rectangles; 0 when they touch or overlap.
std::int64_t gapSquared(const Rect &a, const Rect &b)
{
    const std::int64_t dx = std::max({ 0, b.left - a.right(), a.left - b.right() });
    const std::int64_t dy = std::max({ 0, b.top - a.bottom(), a.top - b.bottom() });
    return dx * dx + dy * dy;
}

bool canGrab(const Rect &titleBar, const std::vector<Rect> &screens)
{
    return std::any_of(screens.begin(), screens.end(), [&titleBar](const Rect &screen) {
        const Rect shown = intersected(screen, titleBar);
        return shown.width >= gripWidth && shown.height >= gripHeight;
    });
}

} // namespace

Rect reachablePlace(const Rect &client, const Margins &frame, const std::vector<Rect> &screens)
{
    const Rect window{ client.left - frame.left, client.top - frame.top,
                       client.width + frame.left + frame.right,
                       client.height + frame.top + frame.bottom };
    const Rect titleBar{ window.left, window.top, window.width, frame.top };
    if (screens.empty() || canGrab(titleBar, screens))
        return client;

    const Rect screen = *std::min_element(screens.begin(), screens.end(),
                                          [&window](const Rect &a, const Rect &b) {
                                              return gapSquared(window, a) < gapSquared(window, b);
                                          });
    const int width = std::max(1, std::min(client.width, screen.width - frame.left - frame.right));
    const int height =
            std::max(1, std::min(client.height, screen.height - frame.top - frame.bottom));
    // Centred: the screen's middle is where the user looks for a window that went missing, and
    // it leaves room for a frame larger than the one assumed before the window is on screen.
    const int outerWidth = width + frame.left + frame.right;
    const int outerHeight = height + frame.top + frame.bottom;
    const int centreX = (screen.left + screen.right() - 1) / 2;
    const int centreY = (screen.top + screen.bottom() - 1) / 2;
    const int outerLeft = centreX - (outerWidth - 1) / 2;
    const int outerTop = centreY - (outerHeight - 1) / 2;
    return { outerLeft + frame.left, outerTop + frame.top, width, height };
}
