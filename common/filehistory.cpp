#include "common/filehistory.h"

#include "platform/platform.h"

std::ptrdiff_t FileHistory::indexOf(std::u16string_view name) const
{
    const std::u16string wanted = platform::upperCase(name);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (platform::upperCase(m_entries[i]) == wanted)
            return std::ptrdiff_t(i);
    }
    return -1;
}

void FileHistory::removeAt(std::ptrdiff_t i)
{
    if (i >= 0 && i < size())
        m_entries.erase(m_entries.begin() + i);
}

void UpdateFileHistory(FileHistory &history, std::u16string name)
{
    if (!history.contains(name))
        history.append(std::move(name));
    while (history.size() > FileHistory::DropDownCount)
        history.removeAt(0);
}
