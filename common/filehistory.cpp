#include "filehistory.h"

qsizetype FileHistory::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
