#pragma once

class Dialogs;
class QWidget;

// Shows the exception being handled in an error box through `dialogs`, as the window's own
// error boundary (MainForm::run) shows a handler's failure. Call it only from a catch block.
void showCurrentException(Dialogs &dialogs, QWidget *parent);
