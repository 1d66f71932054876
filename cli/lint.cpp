#include "lint.h"

#include "dproj.h"
#include "pascalsyntax.h"
#include "platform.h"
#include "projecttext.h"
#include "utf.h"
#include "walk.h"

#include <algorithm>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace {

// The larger .dproj files of real projects are a few hundred kilobytes.
constexpr std::size_t maxDprojBytes = std::size_t(64) * 1024 * 1024;

std::u16string inApostrophes(std::u16string_view path)
{
    return u"'" + std::u16string(path) + u"'";
}

// The .dproj of a project file, read.
struct Dproj
{
    std::string name; // as the messages show it: the project file's folder part, its own name
    std::string fileName; // its file name as on disk
    std::vector<DprojUnit> units;
};

// `name` up to and including its last separator, as written.
std::string folderPart(const std::string &name)
{
    const std::string file = nameOf(pathOf(name).filename());
    return name.substr(0, name.size() - file.size());
}

// The .dproj that belongs to the project file `name` (`file` on disk in `folder`) and lists
// units, read; nothing when there is none. One that cannot be read is an error of its own.
std::optional<Dproj> dprojOf(Disk &disk, const fs::path &folder, const std::string &name,
                             const std::string &file, const Linter::Say &error)
{
    const std::string projectName = nameOf(pathOf(file).filename());
    const Disk::Entry *entry = dprojBeside(disk, folder, projectName);
    if (!entry)
        return std::nullopt;
    Dproj dproj;
    dproj.fileName = entry->name;
    dproj.name = folderPart(name) + entry->name;
    const std::string path = nameOf(folder / pathOf(entry->name));
    std::string reason;
    const std::optional<std::string> bytes = platform::readFile(path, maxDprojBytes, reason);
    if (!bytes) {
        error(dproj.name, "Cannot open file \"" + platform::fullPath(path) + "\". " + reason);
        return std::nullopt;
    }
    const auto elements = platform::readXmlElements(*bytes, reason);
    if (!elements) {
        error(dproj.name, reason);
        return std::nullopt;
    }
    if (!dprojBelongsTo(*elements, disk, folder, projectName))
        return std::nullopt;
    dproj.units = dprojUnits(*elements);
    if (dproj.units.empty())
        return std::nullopt; // a package's .dproj often lists only the packages it requires
    return dproj;
}

} // namespace

Linter::Linter(Output output, Say note, Say error)
    : m_output(std::move(output)), m_note(std::move(note)), m_error(std::move(error))
{ }

void Linter::finding(const std::string &where, const std::u16string &message)
{
    m_found = true;
    m_output(where + ": " + utf::toUtf8(message) + "\n");
}

void Linter::lint(const std::string &name, const std::string &file, const ProjectText &text,
                  const LintOptions &options)
{
    const bool onDisk = file != "-";
    std::error_code error;
    const fs::path folder = onDisk
            ? fs::absolute(pathOf(file), error).lexically_normal().parent_path()
            : fs::current_path(error);
    const std::vector<pascal::ClauseEntry> entries = pascal::clauseEntries(text);
    const std::optional<Dproj> dproj =
            onDisk ? dprojOf(m_disk, folder, name, file, m_error) : std::nullopt;
    std::set<std::u16string> dprojKeys, projectKeys;
    if (dproj) {
        for (const DprojUnit &unit : dproj->units)
            dprojKeys.insert(unitKey(unit.path));
    }

    for (const pascal::ClauseEntry &entry : entries) {
        const std::string where = name + ":" + std::to_string(entry.line + 1);
        const std::u16string path = singleApostrophes(entry.path);
        projectKeys.insert(unitKey(path));
        if (const auto why = uncheckable(entry.path)) {
            if (options.verbose)
                m_note(where, *why + ": '" + utf::toUtf8(entry.path) + "'");
        } else if (const auto resolved = m_disk.resolve(folder, path); !resolved) {
            std::u16string message = u"unit file not found: " + inApostrophes(entry.path);
            const std::u16string_view fileName = lastName(path);
            if (!fileName.empty()) {
                if (const auto found = m_disk.findBelowRoot(folder, fileName))
                    message += u" (found: " + inApostrophes(doubledApostrophes(*found)) + u")";
            }
            finding(where, message);
        } else if (options.letterCase && resolved->spelling != path) {
            finding(where,
                    u"letter case differs from the file: " + inApostrophes(entry.path) + u" (file: "
                            + inApostrophes(doubledApostrophes(resolved->spelling)) + u")");
        }
        if (dproj && !dprojKeys.contains(unitKey(path)))
            finding(where,
                    u"not in " + utf::fromUtf8(dproj->fileName) + u": "
                            + inApostrophes(entry.path));
    }
    if (!dproj)
        return;
    for (const DprojUnit &unit : dproj->units) {
        if (!projectKeys.contains(unitKey(unit.path)))
            finding(dproj->name + ":" + std::to_string(unit.line),
                    u"not in the project file: " + inApostrophes(unit.path));
    }
}
