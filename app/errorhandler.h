#pragma once

#include <QString>

#include <functional>

class Dialogs;
class QWidget;

// The application's title as the error box shows it: the executable's file name without its
// folder, cut at its first dot, every letter after the first in lower case ("Kelvane").
QString applicationTitle(const QString &executablePath);

// The error box's text: `message` with a full stop appended when its last character's code is
// above the full stop's own.
QString errorBoxText(const QString &message);

// Shows the exception being handled in an error box through `dialogs`. Call it only from a
// catch block.
void showCurrentException(Dialogs &dialogs, QWidget *parent);

// The program's default error handler. Runs `handler`; a failure it throws ends it at that step
// and is shown in an error box through `dialogs`, and the program carries on. Nothing escapes,
// so no exception ever crosses Qt's event loop.
void runHandler(Dialogs &dialogs, QWidget *parent, const std::function<void()> &handler);
