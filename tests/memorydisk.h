#pragma once

// A disk in memory for the rules over the disk: files, folders, links and FIFOs at absolute
// paths written with "/".

#include "files/disk.h"

#include <map>
#include <string>
#include <vector>

class MemoryDisk final : public DiskInterface
{
public:
    // Puts a file (and the folders on its way) at `path`.
    void file(const std::string &path, std::string bytes = "unit X;\r\n")
    {
        put(path, { Kind::File, {}, std::move(bytes) });
    }
    void folder(const std::string &path) { put(path, { Kind::Folder, {}, {} }); }
    void fifo(const std::string &path) { put(path, { Kind::Other, {}, {} }); }
    // A symbolic link at `path` to `target`, absolute or taken from the link's folder.
    void link(const std::string &path, const std::string &target)
    {
        put(path, { Kind::Missing, target, {} });
    }
    // How often each folder was listed.
    const std::map<std::string, int> &listings() const { return m_listings; }

    // How often the kind of a path was asked for, listings aside; how often a path was
    // resolved; how often a file was read.
    int kindsAsked() const { return m_kindsAsked; }
    int resolves() const { return m_resolves; }
    int reads() const { return m_reads; }

    Kind kindOf(const std::filesystem::path &path) override
    {
        ++m_kindsAsked;
        return kindAt(path);
    }

    std::optional<std::vector<Entry>> list(const std::filesystem::path &folder,
                                           std::error_code &error) override
    {
        const auto resolved = follow(folder);
        if (!resolved || m_nodes.at(key(*resolved)).kind != Kind::Folder) {
            error = std::make_error_code(std::errc::no_such_file_or_directory);
            return std::nullopt;
        }
        const std::string at = key(*resolved);
        ++m_listings[at];
        const std::string prefix = at == "/" ? at : at + "/";
        std::vector<Entry> entries;
        for (auto it = m_nodes.lower_bound(prefix);
             it != m_nodes.end() && it->first.starts_with(prefix); ++it) {
            const std::string name = it->first.substr(prefix.size());
            if (name.find('/') != std::string::npos)
                continue;
            const bool isLink = !it->second.target.empty();
            entries.push_back({ name, isLink ? kindAt(it->first) : it->second.kind, isLink });
        }
        return entries;
    }

    std::optional<std::filesystem::path> resolve(const std::filesystem::path &path) override
    {
        ++m_resolves;
        return follow(path);
    }

    std::optional<std::string> read(const std::filesystem::path &path, std::size_t maxBytes,
                                    std::string &reason) override
    {
        ++m_reads;
        const auto resolved = follow(path);
        if (!resolved || m_nodes.at(key(*resolved)).kind != Kind::File) {
            reason = "No such file or directory";
            return std::nullopt;
        }
        const std::string &bytes = m_nodes.at(key(*resolved)).bytes;
        return bytes.substr(0, maxBytes);
    }

private:
    struct Node
    {
        Kind kind;
        std::string target; // a link's; empty for anything else
        std::string bytes;
    };

    static std::string key(const std::filesystem::path &path) { return path.generic_string(); }

    std::optional<std::filesystem::path> follow(const std::filesystem::path &path)
    {
        return resolveFrom(path.lexically_normal().generic_string(), 0);
    }

    void put(const std::string &path, Node node)
    {
        for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
             slash = path.find('/', slash + 1))
            m_nodes.emplace(path.substr(0, slash), Node{ Kind::Folder, {}, {} });
        m_nodes.insert_or_assign(path, std::move(node));
    }

    // `path` (absolute, "/" between its parts) with each link on the way followed.
    std::optional<std::filesystem::path> resolveFrom(const std::string &path, int depth)
    {
        if (depth > 40)
            return std::nullopt; // a circle of links
        m_nodes.emplace("/", Node{ Kind::Folder, {}, {} });
        std::string at = "/";
        std::size_t start = 1;
        while (start <= path.size()) {
            std::size_t end = path.find('/', start);
            if (end == std::string::npos)
                end = path.size();
            const std::string name = path.substr(start, end - start);
            start = end + 1;
            if (name.empty() || name == ".")
                continue;
            if (name == "..") {
                at = std::filesystem::path(at).parent_path().generic_string();
                continue;
            }
            std::string next = at;
            if (next != "/")
                next += '/';
            next += name;
            const auto node = m_nodes.find(next);
            if (node == m_nodes.end())
                return std::nullopt;
            if (node->second.target.empty()) {
                at = next;
                continue;
            }
            const std::string &target = node->second.target;
            std::string joined = target;
            if (!target.starts_with('/')) {
                joined = at;
                joined += '/';
                joined += target;
            }
            const auto followed = resolveFrom(joined, depth + 1);
            if (!followed)
                return std::nullopt;
            at = key(*followed);
        }
        return std::filesystem::path(at);
    }

    std::map<std::string, Node> m_nodes;
    std::map<std::string, int> m_listings;
    int m_kindsAsked = 0;
    int m_resolves = 0;
    int m_reads = 0;

    Kind kindAt(const std::filesystem::path &path)
    {
        const auto resolved = follow(path);
        return resolved ? m_nodes.at(key(*resolved)).kind : Kind::Missing;
    }
};
