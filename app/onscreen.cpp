#include "app/onscreen.h"

#include "window/geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

Rect toRect(const QRect &r)
{
    return { r.x(), r.y(), r.width(), r.height() };
}

} // namespace

QRect reachablePlace(const QWidget *window, const QRect &client)
{
    QMargins frame;
    if (const QWindow *handle = window->windowHandle())
        frame = handle->frameMargins();
    // Some platforms learn the frame only once the window is on screen: assume a title bar at
    // least as tall as the style draws one.
    frame.setTop(std::max(frame.top(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight)));

    std::vector<Rect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.push_back(toRect(screen->availableGeometry()));
    const Rect place = reachablePlace(
            toRect(client), { frame.left(), frame.top(), frame.right(), frame.bottom() }, screens);
    return { place.left, place.top, place.width, place.height };
}
