#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The file names the user has saved to, oldest first, as the file name field's drop-down list
// shows them. Names are compared without regard to letter case.
class FileHistory
{
public:
    // The field's drop-down count, which also caps the history.
    static constexpr std::ptrdiff_t DropDownCount = 8;

    FileHistory() = default;
    explicit FileHistory(std::vector<std::u16string> entries) : m_entries(std::move(entries)) { }

    const std::vector<std::u16string> &entries() const { return m_entries; }
    std::ptrdiff_t size() const { return std::ptrdiff_t(m_entries.size()); }
    // Index of the first entry equal to `name` without regard to case, or -1.
    std::ptrdiff_t indexOf(std::u16string_view name) const;
    bool contains(std::u16string_view name) const { return indexOf(name) >= 0; }
    void append(std::u16string name) { m_entries.push_back(std::move(name)); }
    void removeAt(std::ptrdiff_t i);

    bool operator==(const FileHistory &other) const = default;

private:
    std::vector<std::u16string> m_entries;
};

// Adds `name` to the end of `history` unless an entry equals it without regard to case, then
// drops the oldest entries beyond FileHistory::DropDownCount.
void UpdateFileHistory(FileHistory &history, std::u16string name);
