#pragma once

#include "window/mainview.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// The modal dialogs the window runs. Behind this seam so that tests answer them instead of a
// user and nothing ever blocks on a modal loop.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // The full name of the file the user confirmed, or nothing when they cancelled.
    virtual std::optional<QString> openFileName(QWidget *parent,
                                                const OpenDialogOptions &options) = 0;
    // A message box with an OK button and an error icon.
    virtual void showError(QWidget *parent, const QString &caption, const QString &text) = 0;
    // A question box with Yes and No, No the default: true for Yes.
    virtual bool askYesNo(QWidget *parent, const QString &caption, const QString &question) = 0;
};

// The platform's own file dialog and message box.
class SystemDialogs final : public Dialogs
{
public:
    std::optional<QString> openFileName(QWidget *parent, const OpenDialogOptions &options) override;
    void showError(QWidget *parent, const QString &caption, const QString &text) override;
    bool askYesNo(QWidget *parent, const QString &caption, const QString &question) override;
};

// "Проект Delphi|*.dpr|Все файлы|*.*" as Qt's name filters, in order: {"Проект Delphi (*.dpr)",
// "Все файлы (*.*)"}. Several patterns of one entry, separated by ";", become one space-separated
// list.
QStringList qtNameFilters(const QString &filter);
