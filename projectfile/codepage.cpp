#include "platform.h"
#include "projectfile.h"

QString ansiCodePageForLocale(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Russian:
    case QLocale::Ukrainian:
    case QLocale::Belarusian:
    case QLocale::Bulgarian:
    case QLocale::Macedonian:
    case QLocale::Kazakh:
        return QStringLiteral("windows-1251");
    case QLocale::Serbian:
        // Windows gives Serbian in Latin letters the Central European page.
        return locale.script() == QLocale::LatinScript ? QStringLiteral("windows-1250")
                                                       : QStringLiteral("windows-1251");
    case QLocale::Polish:
    case QLocale::Czech:
    case QLocale::Slovak:
    case QLocale::Hungarian:
    case QLocale::Slovenian:
    case QLocale::Croatian:
    case QLocale::Romanian:
        return QStringLiteral("windows-1250");
    case QLocale::Greek:
        return QStringLiteral("windows-1253");
    case QLocale::Turkish:
        return QStringLiteral("windows-1254");
    case QLocale::Hebrew:
        return QStringLiteral("windows-1255");
    case QLocale::Arabic:
    case QLocale::Persian:
        return QStringLiteral("windows-1256");
    case QLocale::Estonian:
    case QLocale::Latvian:
    case QLocale::Lithuanian:
        return QStringLiteral("windows-1257");
    case QLocale::Vietnamese:
        return QStringLiteral("windows-1258");
    case QLocale::Thai:
        return QStringLiteral("windows-874");
    case QLocale::Japanese:
        return QStringLiteral("Shift_JIS");
    case QLocale::Korean:
        return QStringLiteral("windows-949");
    case QLocale::Chinese:
        return locale.script() == QLocale::TraditionalHanScript ? QStringLiteral("Big5")
                                                                : QStringLiteral("GBK");
    default:
        return QStringLiteral("windows-1252");
    }
}

QString ansiCodePageName()
{
    const QString system = platform::systemAnsiCodePage();
    return system.isEmpty() ? ansiCodePageForLocale(QLocale::system()) : system;
}
