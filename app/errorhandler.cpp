/*
 * Turns the exception in flight into a caption, derived from the executable's path, and a text for
 * the error dialog.
 */
#include "errorhandler.h"

#include "dialogs.h"
#include "errorbox.h"
#include "textconvert.h"

#include <QCoreApplication>

void showCurrentException(Dialogs &dialogs, QWidget *parent)
{
    const std::u16string text = errorBoxText(currentExceptionText());
    dialogs.showError(parent,
                      toQString(applicationTitle(toU16(QCoreApplication::applicationFilePath()))),
                      toQString(text));
}
