#include "app/application.h"

#include "app/dialogs.h"
#include "app/textconvert.h"
#include "window/errorbox.h"

#include <QWidget>

TApplication::TApplication(int &argc, char **argv, Dialogs &dialogs)
    : QApplication(argc, argv), m_dialogs(dialogs)
{ }

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    // Every event passes here: a plain try block costs nothing until something is thrown.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const ErrorBox box = currentErrorBox(toU16(applicationFilePath()));
        m_dialogs.showError(activeWindow(), toQString(box.caption), toQString(box.text));
        return false;
    }
}
