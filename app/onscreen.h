#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QWidget;

// Where a window restored at `client` (the area inside its frame; `frame` the frame's widths
// around it, its top the title bar) goes so that its title bar can be grabbed. `screens` are
// the screens' available areas. When one of them holds enough of the title bar to grab, the
// place stays exactly as it is. Otherwise the window is centred on the nearest screen, keeping
// its size where it fits and shrunk to that screen where not. Without screens nothing moves.
QRect reachablePlace(const QRect &client, const QMargins &frame, const QList<QRect> &screens);

// The same for `window` on the screens of this session. Its frame is taken from the platform
// when known; before the window is first on screen the title bar's height is the style's.
QRect reachablePlace(const QWidget *window, const QRect &client);
