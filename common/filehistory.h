#pragma once

#include <QString>
#include <QStringList>

// The file names the user has saved to, oldest first, as the file name field's drop-down list
// shows them. Names are compared without regard to letter case.
class FileHistory
{
public:
    // The field's drop-down count, which also caps the history.
    static constexpr qsizetype DropDownCount = 8;

    FileHistory() = default;
    explicit FileHistory(QStringList entries) : m_entries(std::move(entries)) { }

    const QStringList &entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    // Index of the first entry equal to `name` without regard to case, or -1.
    qsizetype indexOf(const QString &name) const;
    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    void append(const QString &name) { m_entries.append(name); }
    void removeAt(qsizetype i) { m_entries.removeAt(i); }

    bool operator==(const FileHistory &other) const = default;

private:
    QStringList m_entries;
};
