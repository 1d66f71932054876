#pragma once

// Small helpers the test programs share for files on disk, folders that clean up after
// themselves, and thrown errors. The C++ standard library only, so that they build wherever
// the core does.

#include "common/error.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A path as the program takes file names: UTF-8 on Windows, the system's bytes elsewhere.
inline std::string pathString(const std::filesystem::path &path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

inline std::filesystem::path toPath(const std::string &name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// A fixture of tests/data, by its path below that folder.
inline std::string dataPath(std::string_view name)
{
    return std::string(KELVANE_TEST_DATA "/") + std::string(name);
}

// All bytes of a file, or a marker that cannot be mistaken for a file's content.
inline std::string fileBytes(const std::string &name)
{
    std::ifstream file(toPath(name), std::ios::binary);
    if (!file)
        return "(unreadable)";
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Replaces a file's content; false when any of it could not be written.
[[nodiscard]] inline bool writeBytes(const std::string &name, std::string_view bytes)
{
    std::ofstream file(toPath(name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    file.flush();
    return bool(file);
}

// `text` with every `from` made `to`.
inline std::string replaced(std::string text, const std::string &from, const std::string &to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// A name as the messages show it: a full path with the platform's separators.
inline std::string nativeFullPath(const std::string &name)
{
    std::filesystem::path path = std::filesystem::absolute(toPath(name)).lexically_normal();
    std::string full = pathString(path.make_preferred());
    while (full.size() > 1 && (full.back() == '/' || full.back() == '\\'))
        full.pop_back();
    return full;
}

// The message an Error carries, or a note that none was thrown.
template<typename F>
std::string errorOf(F &&f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return "(no error)";
}

// A new, empty folder, removed with everything in it when the object goes.
class TemporaryDir
{
public:
    TemporaryDir()
    {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                    base / ("kelvane-test-" + std::to_string(random()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error)) {
                m_path = pathString(candidate);
                return;
            }
        }
    }
    ~TemporaryDir()
    {
        std::error_code error;
        if (!m_path.empty())
            std::filesystem::remove_all(toPath(m_path), error);
    }
    TemporaryDir(const TemporaryDir &) = delete;
    TemporaryDir &operator=(const TemporaryDir &) = delete;

    bool isValid() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string filePath(std::string_view name) const { return m_path + "/" + std::string(name); }

private:
    std::string m_path;
};

// The names in a folder, sorted; hidden ones included.
inline std::vector<std::string> entries(const std::string &folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(toPath(folder), error))
        names.push_back(pathString(entry.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
}
