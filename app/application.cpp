#include "application.h"

#include "errorhandler.h"

#include <QWidget>

TApplication::TApplication(int &argc, char **argv, Dialogs &dialogs)
    : QApplication(argc, argv), m_dialogs(dialogs)
{ }

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    bool handled = false;
    runHandler(m_dialogs, activeWindow(), [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}
