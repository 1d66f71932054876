#include "application.h"

#include "errorhandler.h"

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
        showCurrentException(m_dialogs, activeWindow());
        return false;
    }
}
