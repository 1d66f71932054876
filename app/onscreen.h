#pragma once

#include <QRect>

class QWidget;

// Where `window`, restored at `client` (the area inside its frame), goes on the screens of this
// session so that its title bar can be grabbed (reachablePlace). Its frame is taken from the
// platform when known; before the window is first on screen the title bar's height is the
// style's.
QRect reachablePlace(const QWidget *window, const QRect &client);
