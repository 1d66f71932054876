/*
 * Runs the modal file, error and question dialogs on Qt's widgets and reports the user's answer as
 * a plain value. The file dialog's options pass through qtNameFilters, which rewrites their filter
 * text in Qt's form.
 */
#include "app/dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

#include "app/textconvert.h"

using namespace Qt::StringLiterals;

QStringList qtNameFilters(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Parts go in pairs: "A|*.a;*.b" splits into "A" and "*.a;*.b" and gives "A (*.a *.b)". A last
    // part without a partner is dropped, so an empty filter gives an empty list.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        filters.append(parts[i] + u" ("_s + patterns + u')');
    }
    return filters;
}

std::optional<QString> SystemDialogs::openFileName(QWidget *parent,
                                                   const OpenDialogOptions &options)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(qtNameFilters(toQString(options.filter)));
    dialog.setDefaultSuffix(toQString(options.defaultExt));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void SystemDialogs::showError(QWidget *parent, const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool SystemDialogs::askYesNo(QWidget *parent, const QString &caption, const QString &question)
{
    QMessageBox box(QMessageBox::Question, caption, question, QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setDefaultButton(QMessageBox::No);
    // Dismissing the box with Esc counts as No, the same as the default button.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
