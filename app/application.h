#pragma once

#include <QApplication>

class Dialogs;

// The application object. Besides running the message loop it stands in for the platform's
// default error handler: an exception that leaves Qt's event handling is caught here and shown
// in the same error box as a command's, and the program carries on. The window's commands never
// get here: the window's behaviour (MainForm::run) catches their failures before they could
// cross Qt's own code.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv, Dialogs &dialogs);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    Dialogs &m_dialogs;
};
