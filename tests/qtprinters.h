#pragma once

#include <QString>

#include <ostream>

// Lets GoogleTest show a QString as readable text, with breaks made visible, instead of bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    QString shown = text;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n\n"));
    *out << '"' << shown.toStdString() << '"';
}
