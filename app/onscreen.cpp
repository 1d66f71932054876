#include "onscreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

// Less of the title bar than this on a screen cannot be grabbed with the mouse: a window
// showing only a sliver of it is as lost as one showing none.
constexpr QSize titleBarGrip(32, 8);

// The square of the gap between two rectangles; 0 when they touch or overlap.
qint64 gapSquared(const QRect &a, const QRect &b)
{
    const qint64 dx =
            std::max({ 0, b.left() - (a.left() + a.width()), a.left() - (b.left() + b.width()) });
    const qint64 dy =
            std::max({ 0, b.top() - (a.top() + a.height()), a.top() - (b.top() + b.height()) });
    return dx * dx + dy * dy;
}

bool canGrab(const QRect &titleBar, const QList<QRect> &screens)
{
    return std::any_of(screens.begin(), screens.end(), [&titleBar](const QRect &screen) {
        const QRect shown = screen.intersected(titleBar);
        return shown.width() >= titleBarGrip.width() && shown.height() >= titleBarGrip.height();
    });
}

} // namespace

QRect reachablePlace(const QRect &client, const QMargins &frame, const QList<QRect> &screens)
{
    const QRect window = client.marginsAdded(frame);
    const QRect titleBar(window.topLeft(), QSize(window.width(), frame.top()));
    if (screens.isEmpty() || canGrab(titleBar, screens))
        return client;

    const QRect screen = *std::min_element(screens.begin(), screens.end(),
                                           [&window](const QRect &a, const QRect &b) {
                                               return gapSquared(window, a) < gapSquared(window, b);
                                           });
    const QSize size = client.size().boundedTo(screen.size().shrunkBy(frame)).expandedTo({ 1, 1 });
    // Centred: the screen's middle is where the user looks for a window that went missing, and
    // it leaves room for a frame larger than the one assumed before the window is on screen.
    QRect placed(QPoint(), size.grownBy(frame));
    placed.moveCenter(screen.center());
    return placed.marginsRemoved(frame);
}

QRect reachablePlace(const QWidget *window, const QRect &client)
{
    QMargins frame;
    if (const QWindow *handle = window->windowHandle())
        frame = handle->frameMargins();
    // Some platforms learn the frame only once the window is on screen: assume a title bar at
    // least as tall as the style draws one.
    frame.setTop(std::max(frame.top(), window->style()->pixelMetric(QStyle::PM_TitleBarHeight)));

    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    return reachablePlace(client, frame, screens);
}
