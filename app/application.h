#pragma once

#include <QApplication>

class Dialogs;

// The application object. Besides running the message loop it stands in for the platform's
// default error handler: an exception that leaves an event handler is caught here and shown in
// an error box, and the program carries on. The window's commands go through the same handler
// (runHandler), so their failures never reach Qt's own code.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv, Dialogs &dialogs);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    Dialogs &m_dialogs;
};
