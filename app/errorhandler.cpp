#include "errorhandler.h"

#include "dialogs.h"
#include "error.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <exception>

using namespace Qt::StringLiterals;

QString applicationTitle(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    return name.left(1) + name.mid(1).toLower();
}

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void showCurrentException(Dialogs &dialogs, QWidget *parent)
{
    QString message;
    try {
        throw;
    } catch (const Error &error) {
        message = QString::fromStdString(error.message());
    } catch (const std::exception &error) {
        message = QString::fromLocal8Bit(error.what());
    } catch (...) {
        message = u"Unknown error"_s;
    }
    dialogs.showError(parent, applicationTitle(QCoreApplication::applicationFilePath()),
                      errorBoxText(message));
}

void runHandler(Dialogs &dialogs, QWidget *parent, const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        showCurrentException(dialogs, parent);
    }
}
