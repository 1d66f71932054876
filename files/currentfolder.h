#pragma once

#include <filesystem>
#include <optional>
#include <system_error>

// The folder a run started in. Every name written relative to it is taken from it, and the
// system is asked for it once: not once for each name, which a walk gives by the thousand.
class CurrentFolder
{
public:
    // The current folder, asked of the system the first time; empty when it cannot be told.
    const std::filesystem::path &path()
    {
        if (!m_path) {
            std::error_code unknown;
            m_path = std::filesystem::current_path(unknown);
        }
        return *m_path;
    }

private:
    std::optional<std::filesystem::path> m_path;
};
