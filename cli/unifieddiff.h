#pragma once

#include <QByteArray>
#include <QString>

// A unified diff (three lines of context) from `before` to `after`, both texts with CR LF
// breaks, labelled with `name` on both sides so that `patch -p0` finds the file. Empty when
// the two have the same lines. UTF-8, with LF breaks.
QByteArray unifiedDiff(const QString &name, const QString &before, const QString &after);
