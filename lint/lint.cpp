#include "lint/lint.h"

#include "common/error.h"
#include "common/projecttext.h"
#include "common/quickorder.h"
#include "files/printedname.h"
#include "files/walk.h"
#include "lint/dproj.h"
#include "lint/unitpaths.h"
#include "platform/platform.h"
#include "platform/utf.h"
#include "sorter/pascalsyntax.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

namespace fs = std::filesystem;

namespace {

// `bytes` in whole MiB where it is a number of them, else in bytes.
std::string sizeText(std::size_t bytes)
{
    constexpr std::size_t mebibyte = 1024 * 1024;
    return bytes % mebibyte == 0 ? std::to_string(bytes / mebibyte) + " MiB"
                                 : std::to_string(bytes) + " bytes";
}

std::u16string inApostrophes(std::u16string_view path)
{
    std::u16string quoted;
    quoted.reserve(path.size() + 2);
    quoted += u'\'';
    quoted += path;
    quoted += u'\'';
    return quoted;
}

// `name` up to and including its last separator, as written.
std::string folderPart(const std::string &name)
{
    const std::string file = nameOf(pathOf(name).filename());
    return name.substr(0, name.size() - file.size());
}

// The .dproj of a project file, read.
struct Dproj
{
    std::string name; // as the messages show it: the project file's folder part, its own name
    std::string fileName; // its file name as on disk
    std::vector<DprojUnit> units;
};

} // namespace

Level levelOf(Rule rule)
{
    switch (rule) {
    case Rule::MissingFile:
    case Rule::WouldBeRewritten:
    case Rule::UnreadableClause:
        return Level::Error;
    case Rule::LetterCase:
    case Rule::NotInDproj:
    case Rule::NotInProjectFile:
        break;
    }
    return Level::Warning;
}

std::string unreadableClauseText(const objpascal::ClauseTrouble &trouble, bool package)
{
    using Kind = objpascal::ClauseTrouble::Kind;
    const std::string line = std::to_string(trouble.line + 1);
    std::string why;
    switch (trouble.kind) {
    case Kind::Comment:
        why = "the comment opened on line " + line + " is not closed";
        break;
    case Kind::Directive:
        why = "the directive opened on line " + line + " is not closed";
        break;
    case Kind::String:
        why = "the string opened on line " + line + " is not closed on its line";
        break;
    case Kind::NoEnd:
        why = "no ; ends it before the end of the file";
        break;
    }
    return std::string(package ? "the contains" : "the uses") + " clause cannot be read: " + why;
}

std::string textLine(const Finding &finding)
{
    return printedLocation(finding.file, finding.line) + ": "
            + printedText(utf::toUtf8(finding.message)) + "\n";
}

// One project file on its way through the checks.
struct Linter::Project
{
    // An entry of the clause, and where its path leads.
    struct Entry
    {
        objpascal::ClauseEntry clause;
        // The path's characters, apostrophes made single and character codes read: the
        // clause's own where it is one string holding no apostrophe, as most are.
        std::u16string_view path;
        std::u16string single;
        bool checkable = false;
        std::optional<PathResolver::Resolved> resolved;
    };
    // A finding, with the entry it belongs to or comes before (past the entries: one after the
    // last line of the project file's, then the .dproj's), so that the checks, run one after
    // the other, still report in the order of the lines.
    struct Found
    {
        std::size_t entry;
        Finding finding;
    };

    std::string name;
    fs::path folder;
    std::vector<Entry> entries;
    std::optional<objpascal::ClauseTrouble> trouble; // why the clause cannot be read
    bool package = false;
    std::optional<Dproj> dproj;
    std::vector<Found> found;
};

namespace {

// The .dproj that belongs to the project file `name` (`file` on disk in `folder`) and lists
// units, read; nothing when there is none. One that cannot be read is an error of its own,
// said once however many project files stand beside it: `unreadable` holds those said. One
// larger than `maxBytes` is not read.
std::optional<Dproj> dprojOf(FolderCache &folders, const fs::path &folder, const std::string &name,
                             const std::string &file, const LintOptions &options,
                             std::set<fs::path> &unreadable, const Linter::Say &note,
                             const Linter::Say &error)
{
    const std::size_t maxBytes = options.maxDprojBytes;
    const std::string projectName = nameOf(pathOf(file).filename());
    const FolderCache::Entry *entry = dprojBeside(folders, folder, projectName);
    if (!entry)
        return std::nullopt;
    Dproj dproj;
    dproj.fileName = std::string(entry->name);
    dproj.name = folderPart(name) + dproj.fileName;
    const fs::path path = folder / pathOf(dproj.fileName);
    if (unreadable.contains(path))
        return std::nullopt;
    std::string reason;
    // One byte past the limit tells a file at the limit from a larger one.
    bool outside = false;
    const std::optional<std::string> bytes = options.beneath
            ? folders.readBeneath(
                    platform::Beneath{ options.beneath->folder,
                                       folderPart(options.beneath->relative) + dproj.fileName },
                    path, maxBytes + 1, reason, outside)
            : folders.read(path, maxBytes + 1, reason);
    if (outside) {
        // What it leads to is no business of this folder's, and its units would be printed.
        unreadable.insert(path);
        note(dproj.name, 0,
             "not read: a link to a file outside the folder "
                     + printedName(options.beneath->folder.name()));
        return std::nullopt;
    }
    if (bytes && bytes->size() > maxBytes) {
        unreadable.insert(path);
        error(dproj.name, 0,
              "Cannot read file \"" + platform::fullPath(nameOf(path))
                      + "\". The file is too large: lint reads a .dproj of at most "
                      + sizeText(maxBytes));
        return std::nullopt;
    }
    if (!bytes) {
        unreadable.insert(path);
        error(dproj.name, 0, Error::cannotOpen(platform::fullPath(nameOf(path)), reason).message());
        return std::nullopt;
    }
    // Only the elements compared are kept: a large .dproj is mostly the IDE's deployment lists.
    auto elements = platform::readXmlElements(*bytes, reason, dprojElementNames());
    if (!elements) {
        unreadable.insert(path);
        error(dproj.name, 0, reason);
        return std::nullopt;
    }
    if (!dprojBelongsTo(*elements, folders, folder, projectName))
        return std::nullopt;
    dproj.units = dprojUnits(std::move(*elements));
    if (dproj.units.empty())
        return std::nullopt; // a package's .dproj often lists only the packages it requires
    return dproj;
}

} // namespace

Linter::Linter(FolderCache &folders, Report report, Say note, Say error)
    : m_report(std::move(report)), m_note(std::move(note)), m_error(std::move(error)),
      m_folders(folders), m_paths(folders), m_hints(folders)
{ }

void Linter::add(Project &project, std::size_t entry, long line, Rule rule, std::u16string message)
{
    const std::string &file = rule == Rule::NotInProjectFile ? project.dproj->name : project.name;
    project.found.push_back(
            { entry, Finding{ file, line, rule, levelOf(rule), std::move(message) } });
}

// The folder of the project file `file` ("-" for standard input), absolute: asked of the system
// once for the project files of one folder, which a walk gives one after the other.
fs::path Linter::folderOf(const std::string &file)
{
    std::error_code error;
    if (file == "-")
        return m_folders.currentFolder();
    // A name that goes on from the last one's folder part without a separator (nor a drive's
    // colon) lies in the same folder.
    const bool sameFolder = m_lastFolderPart && file.starts_with(*m_lastFolderPart)
            && file.find_first_of("/\\:", m_lastFolderPart->size()) == std::string::npos;
    if (!sameFolder) {
        // The current folder stays for the run: asked of the system once, not for each folder.
        // A name with a root of its own is made absolute by the system, which knows its rules.
        const fs::path path = pathOf(file);
        const fs::path &current = m_folders.currentFolder();
        const fs::path absolute =
                path.has_root_name() || path.has_root_directory() || current.empty()
                ? fs::absolute(path, error)
                : current / path;
        m_lastProjectFolder = absolute.lexically_normal().parent_path();
        m_lastFolderPart = folderPart(file);
    }
    return m_lastProjectFolder;
}

// The project file `name` at `file` ("-" for standard input) with the entries of `text`'s
// clause, not yet resolved.
Linter::Project Linter::projectOf(const std::string &name, const std::string &file,
                                  const ProjectText &text)
{
    Project project;
    project.name = name;
    project.folder = folderOf(file);
    objpascal::ClauseReading clause = objpascal::readClause(text);
    project.entries.reserve(clause.entries.size());
    for (const objpascal::ClauseEntry &entry : clause.entries)
        project.entries.push_back({ entry, {}, {}, false, std::nullopt });
    project.trouble = clause.trouble;
    if (project.trouble)
        project.package = objpascal::clauseKindOf(text) == objpascal::ClauseKind::Contains;
    return project;
}

void Linter::lint(const std::string &name, const std::string &file, const ProjectText &text,
                  const LintOptions &options)
{
    const bool onDisk = file != "-";
    Project project = projectOf(name, file, text);
    if (onDisk)
        project.dproj = dprojOf(m_folders, project.folder, name, file, options, m_unreadableDprojs,
                                m_note, m_error);

    resolveEntries(project, options);
    checkClause(project);
    checkMissingFiles(project);
    if (options.letterCase)
        checkLetterCase(project);
    checkDproj(project);

    std::stable_sort(
            project.found.begin(), project.found.end(),
            [](const Project::Found &a, const Project::Found &b) { return a.entry < b.entry; });
    for (const Project::Found &found : project.found) {
        m_found = true;
        m_report(found.finding);
    }
}

// A clause that cannot be read to its end hides its units: an error where the reading stops.
void Linter::checkClause(Project &project)
{
    if (!project.trouble)
        return;
    // Before the entries of later lines, after those of its own.
    const std::size_t line = project.trouble->line;
    const auto after =
            std::find_if(project.entries.begin(), project.entries.end(),
                         [&](const Project::Entry &entry) { return entry.clause.line > line; });
    add(project, std::size_t(after - project.entries.begin()), long(line + 1),
        Rule::UnreadableClause,
        utf::fromUtf8(unreadableClauseText(*project.trouble, project.package)));
}

// Where each entry's path leads; a path that cannot be checked is noted when asked to.
void Linter::resolveEntries(Project &project, const LintOptions &options)
{
    for (Project::Entry &entry : project.entries) {
        entry.path = entry.clause.path;
        if (entry.clause.composed) {
            entry.single = objpascal::literalValue(entry.clause.literal);
            entry.path = entry.single;
        } else if (entry.path.find(u'\'') != std::u16string_view::npos) {
            entry.single = singleApostrophes(entry.clause.path);
            entry.path = entry.single;
        }
        if (entry.clause.joined) {
            if (options.verbose)
                m_note(project.name, long(entry.clause.line + 1),
                       "a path built from more than one string is not checked: "
                               + utf::toUtf8(entry.clause.literal) + " + ...");
            continue;
        }
        if (const auto why = uncheckable(entry.path)) {
            if (options.verbose)
                m_note(project.name, long(entry.clause.line + 1),
                       *why + ": " + utf::toUtf8(entry.clause.literal));
            continue;
        }
        entry.checkable = true;
        entry.resolved = m_paths.resolveUnit(project.folder, entry.path);
    }
}

// A path that leads to no file, with the one file of its name under the project's root as
// the fix.
void Linter::checkMissingFiles(Project &project)
{
    for (std::size_t i = 0; i < project.entries.size(); ++i) {
        const Project::Entry &entry = project.entries[i];
        if (!entry.checkable || entry.resolved)
            continue;
        std::u16string message = u"unit file not found: " + std::u16string(entry.clause.literal);
        if (const auto found = foundFor(project, i))
            message += u" (found: " + inApostrophes(doubledApostrophes(*found)) + u")";
        add(project, i, entry.clause.line + 1, Rule::MissingFile, std::move(message));
    }
}

// The one file of the missing `entry`'s name under the project's root, as a path from the
// project's folder.
std::optional<std::u16string> Linter::foundFor(const Project &project, std::size_t entry)
{
    const std::u16string_view fileName = lastName(project.entries[entry].path);
    if (fileName.empty())
        return std::nullopt;
    return m_hints.findBelowRoot(project.folder, fileName);
}

// A path that leads to a file spelt otherwise on disk.
void Linter::checkLetterCase(Project &project)
{
    for (std::size_t i = 0; i < project.entries.size(); ++i) {
        const Project::Entry &entry = project.entries[i];
        if (!entry.resolved || !entry.resolved->respelt)
            continue;
        add(project, i, entry.clause.line + 1, Rule::LetterCase,
            u"letter case differs from the file: " + std::u16string(entry.clause.literal)
                    + u" (file: " + inApostrophes(doubledApostrophes(*entry.resolved->respelt))
                    + u")");
    }
}

namespace {

// What a unit path is compared with the .dproj's by: the file it leads to, so that two
// spellings of one file agree; a path that leads to none, by its spelling (unitKey).
struct ComparedBy
{
    std::size_t file = 0; // the id of the file led to, and 1 more; 0 for a path that leads to none
    std::size_t spelling = 0; // for one that leads to none: the index of its key among those kept
};

// `resolved` compared by the file after links when `afterLinks`, as a project where a link
// stands on some path's way must be: the file's entry alone tells apart a link and its target.
ComparedBy comparedBy(std::u16string_view path,
                      const std::optional<PathResolver::Resolved> &resolved,
                      std::vector<std::u16string> &spellings, PathResolver &paths, bool afterLinks)
{
    if (resolved)
        return { (afterLinks ? paths.fileAfterLinks(*resolved) : resolved->file) + 1, 0 };
    spellings.push_back(unitKey(path));
    return { 0, spellings.size() - 1 };
}

} // namespace

// The units the project file and its .dproj do not share, both ways. A path built from more
// than one string is not known; a .dproj unit of its unit's name is taken for it.
void Linter::checkDproj(Project &project)
{
    if (!project.dproj)
        return;
    std::vector<std::u16string> spellings; // the keys of the paths that lead to no file
    const auto less = [&](const ComparedBy &a, const ComparedBy &b) {
        if (a.file != b.file)
            return a.file < b.file;
        return a.file == 0 && quickLess(spellings[a.spelling], spellings[b.spelling]);
    };
    // A project's few dozen keys are compared as sorted lists: no set to build of each.
    const auto sorted = [&](std::vector<ComparedBy> keys) {
        std::sort(keys.begin(), keys.end(), less);
        return keys;
    };
    const auto holds = [&](const std::vector<ComparedBy> &keys, const ComparedBy &key) {
        return std::binary_search(keys.begin(), keys.end(), key, less);
    };
    // The .dproj mostly lists the paths the entries hold: those are found once, the first entry
    // of a path standing for it.
    std::vector<std::pair<std::u16string_view, std::size_t>> entryOf;
    for (std::size_t i = 0; i < project.entries.size(); ++i) {
        if (project.entries[i].checkable)
            entryOf.emplace_back(project.entries[i].path, i);
    }
    const auto pathOrder = [](const std::pair<std::u16string_view, std::size_t> &a,
                              const std::pair<std::u16string_view, std::size_t> &b) {
        return quickLess(a.first, b.first) || (sameText(a.first, b.first) && a.second < b.second);
    };
    std::sort(entryOf.begin(), entryOf.end(), pathOrder);
    // Where each unit of the .dproj leads: an entry's resolution, or one of its own.
    const std::vector<DprojUnit> &units = project.dproj->units;
    std::vector<std::optional<PathResolver::Resolved>> ownResolved(units.size());
    std::vector<const std::optional<PathResolver::Resolved> *> unitResolved(units.size());
    for (std::size_t k = 0; k < units.size(); ++k) {
        const std::u16string_view path = units[k].path;
        const auto same = std::lower_bound(entryOf.begin(), entryOf.end(),
                                           std::make_pair(path, std::size_t(0)), pathOrder);
        if (same != entryOf.end() && sameText(same->first, path)) {
            unitResolved[k] = &project.entries[same->second].resolved;
            continue;
        }
        if (!uncheckable(path))
            ownResolved[k] = m_paths.resolveUnit(project.folder, path);
        unitResolved[k] = &ownResolved[k];
    }
    const auto throughLink = [](const std::optional<PathResolver::Resolved> &resolved) {
        return resolved && resolved->throughLink;
    };
    const bool afterLinks =
            std::any_of(project.entries.begin(), project.entries.end(),
                        [&](const Project::Entry &entry) { return throughLink(entry.resolved); })
            || std::any_of(ownResolved.begin(), ownResolved.end(), throughLink);
    std::vector<ComparedBy> dprojKeys;
    dprojKeys.reserve(units.size());
    for (std::size_t k = 0; k < units.size(); ++k)
        dprojKeys.push_back(
                comparedBy(units[k].path, *unitResolved[k], spellings, m_paths, afterLinks));
    const std::vector<ComparedBy> listed = sorted(dprojKeys);
    std::vector<ComparedBy> entryKeys;
    entryKeys.reserve(project.entries.size());
    std::set<std::u16string> joinedNames;
    for (std::size_t i = 0; i < project.entries.size(); ++i) {
        const Project::Entry &entry = project.entries[i];
        if (entry.clause.joined) {
            joinedNames.insert(platform::upperCase(entry.clause.name));
            continue;
        }
        entryKeys.push_back(comparedBy(entry.path, entry.resolved, spellings, m_paths, afterLinks));
        if (!holds(listed, entryKeys.back()))
            add(project, i, entry.clause.line + 1, Rule::NotInDproj,
                u"not in " + utf::fromUtf8(project.dproj->fileName) + u": "
                        + std::u16string(entry.clause.literal));
    }
    const std::vector<ComparedBy> named = sorted(std::move(entryKeys));
    const std::size_t past = project.entries.size();
    for (std::size_t k = 0; k < dprojKeys.size(); ++k) {
        if (holds(named, dprojKeys[k]))
            continue;
        const DprojUnit &unit = project.dproj->units[k];
        const std::u16string_view file = lastName(unit.path);
        if (!joinedNames.contains(platform::upperCase(file.substr(0, file.rfind(u'.')))))
            add(project, past, long(unit.line), Rule::NotInProjectFile,
                u"not in the project file: " + inApostrophes(unit.written()));
    }
}

// The path `entry` is fixed to, as it stands in the file (apostrophes doubled): the one found
// for a missing file, or the disk's spelling of one found; nothing when it stays, with a note
// where it should change but cannot.
std::optional<std::u16string> Linter::fixOf(const Project &project, std::size_t i,
                                            const Writable &writable)
{
    const Project::Entry &entry = project.entries[i];
    const long line = long(entry.clause.line + 1);
    const std::string written = utf::toUtf8(entry.clause.literal);
    const auto leftAlone = [&](const std::string &why) {
        m_note(project.name, line, "path not fixed: " + why);
    };
    if (entry.clause.joined) {
        leftAlone("a path built from more than one string is not checked: " + written + " + ...");
        return std::nullopt;
    }
    if (const auto why = uncheckable(entry.path)) {
        leftAlone(*why + ": " + written);
        return std::nullopt;
    }
    std::optional<std::u16string> fixed;
    if (!entry.resolved)
        fixed = foundFor(project, i);
    else if (entry.resolved->respelt)
        fixed = entry.resolved->respelt;
    else
        return std::nullopt;
    if (!fixed) {
        // A file that is there but never offered is no reason to say there is none.
        const std::u16string_view fileName = lastName(entry.path);
        const bool withheld =
                !fileName.empty() && m_hints.withheldBelowRoot(project.folder, fileName);
        leftAlone(withheld ? "unit file not found, and the one file of its name under the "
                             "project's root has a control character in its path, which is "
                             "never written into a unit path: "
                                  + written
                           : "unit file not found, and no single file of its name under the "
                             "project's root: "
                                  + written);
        return std::nullopt;
    }
    const std::u16string doubled = doubledApostrophes(*fixed);
    // Only the text between a string's apostrophes is rewritten: parts joined with character
    // codes would keep theirs around the new path.
    if (entry.clause.composed) {
        leftAlone("a path joined from strings and character codes is not rewritten (it would be '"
                  + utf::toUtf8(doubled) + "'): " + written);
        return std::nullopt;
    }
    if (!writable(*fixed)) {
        leftAlone("the file's encoding cannot hold the path found, '" + utf::toUtf8(*fixed)
                  + "': " + written);
        return std::nullopt;
    }
    return doubled;
}

bool Linter::fixPaths(const std::string &name, const std::string &file, ProjectText &text,
                      const Writable &writable)
{
    Project project = projectOf(name, file, text);
    resolveEntries(project, {});
    // Each fix and the length of the path it replaces, all found before the text changes: the
    // entries show the text as it was.
    std::vector<std::pair<std::optional<std::u16string>, std::size_t>> fixes;
    fixes.reserve(project.entries.size());
    for (std::size_t i = 0; i < project.entries.size(); ++i) {
        const std::u16string_view path = project.entries[i].clause.path;
        std::optional<std::u16string> fix = fixOf(project, i, writable);
        if (fix && *fix == path)
            fix.reset();
        fixes.emplace_back(std::move(fix), path.size());
    }
    bool changed = false;
    // From the last entry back, so that a fix does not move the strings before it on its line.
    for (std::size_t i = project.entries.size(); i-- > 0;) {
        const auto &[fix, replaced] = fixes[i];
        if (!fix)
            continue;
        const objpascal::ClauseEntry &entry = project.entries[i].clause;
        std::u16string line = text.line(std::ptrdiff_t(entry.line));
        line.replace(entry.column + 1, replaced, *fix);
        text.replaceLine(std::ptrdiff_t(entry.line), line);
        changed = true;
    }
    return changed;
}
