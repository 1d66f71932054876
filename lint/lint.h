#pragma once

#include "files/foldercache.h"
#include "lint/hintindex.h"
#include "lint/pathresolver.h"
#include "platform/platform.h"
#include "sorter/pascalsyntax.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

class ProjectText;

// The kinds of finding, each with the level it is reported at.
enum class Rule {
    MissingFile, // a unit file that does not exist
    LetterCase, // a unit path whose letter case differs from the disk's
    NotInDproj, // a unit of the project file that its .dproj does not list
    NotInProjectFile, // a unit the .dproj lists that the project file does not name
    WouldBeRewritten, // kelvane-sort --check: a file that is not sorted
    UnreadableClause, // a clause that cannot be read to its end, whose units go unchecked
};

enum class Level { Error, Warning };

// Missing files and files out of order break a build or a check; the others are drift.
Level levelOf(Rule rule);

// One thing found about one file.
struct Finding
{
    std::string file; // as the messages show it
    long line = 0; // 1-based; 0 for none
    Rule rule = Rule::MissingFile;
    Level level = Level::Error;
    std::u16string message;
};

// `finding` as one line of text, "FILE:LINE: message" (or "FILE: message" without a line), the
// form compilers use, so that editors and CI annotate the line; its '\n' included. The name is
// quoted and the message escaped where they hold what would break the line.
std::string textLine(const Finding &finding);

// Why the clause of a project file (a package's when `package`) cannot be read, as every
// mode says it: "the uses clause cannot be read: the comment opened on line 12 is not closed".
std::string unreadableClauseText(const objpascal::ClauseTrouble &trouble, bool package);

// What lint looks at beyond missing unit files.
struct LintOptions
{
    bool letterCase = false; // a path whose letter case differs from the disk's
    bool verbose = false; // a note for each path that cannot be checked
    // The largest .dproj read; those of real projects are a few hundred kilobytes.
    std::size_t maxDprojBytes = std::size_t(64) * 1024 * 1024;
    // The project file below the folder a walk found it in, held open; its .dproj is then read
    // through that folder, and not at all where it leads out of it.
    const platform::Beneath *beneath = nullptr;
};

// kelvane-sort --lint: finds the unit files a project or package file names that do not exist,
// and the units it and its .dproj do not share, and hands each finding to a sink in the order
// of the lines they are on. Reads the disk, once per folder, and writes nothing.
class Linter
{
public:
    // Says `what` about `file` (as the messages show it), at its 1-based `line` (0 for none): a
    // note, or an error.
    using Say = std::function<void(const std::string &file, long line, const std::string &what)>;
    using Report = std::function<void(const Finding &finding)>;

    // Reads the disk through `folders`, which may serve a walk of the same run too.
    Linter(FolderCache &folders, Report report, Say note, Say error);

    // Checks the project file `name` (as the messages show it) whose text is `text`; `file` is
    // where it is on disk, "-" for standard input, whose paths are taken from the current
    // folder and which has no .dproj.
    void lint(const std::string &name, const std::string &file, const ProjectText &text,
              const LintOptions &options);

    // Whether `path`, new in a file, can be written in the file's encoding.
    using Writable = std::function<bool(std::u16string_view path)>;

    // kelvane-sort --fix-paths: in the clause of `text`, the project file `name` at `file` as for
    // lint, gives each entry whose unit file is missing the one file found for it, and each
    // entry spelt otherwise than on disk the disk's spelling, the fixes lint's findings name.
    // Only the text between the apostrophes changes. An entry that cannot be checked, has no
    // single file found for it, or whose new path `writable` refuses is left as it is, with a
    // note. Whether any path changed.
    bool fixPaths(const std::string &name, const std::string &file, ProjectText &text,
                  const Writable &writable);

    // Whether any file checked so far had a finding.
    bool foundAny() const { return m_found; }

private:
    struct Project;

    std::filesystem::path folderOf(const std::string &file);
    Project projectOf(const std::string &name, const std::string &file, const ProjectText &text);
    void resolveEntries(Project &project, const LintOptions &options);
    std::optional<std::u16string> foundFor(const Project &project, std::size_t entry);
    std::optional<std::u16string> fixOf(const Project &project, std::size_t entry,
                                        const Writable &writable);
    void checkClause(Project &project);
    void checkMissingFiles(Project &project);
    void checkLetterCase(Project &project);
    void checkDproj(Project &project);
    void add(Project &project, std::size_t entry, long line, Rule rule, std::u16string message);

    Report m_report;
    Say m_note;
    Say m_error;
    FolderCache &m_folders;
    PathResolver m_paths; // where the entries' paths lead
    HintIndex m_hints; // the file offered for a missing one
    std::set<std::filesystem::path> m_unreadableDprojs; // those whose error was said
    // The folder part of the last project file's name as written, and its folder.
    std::optional<std::string> m_lastFolderPart;
    std::filesystem::path m_lastProjectFolder;
    bool m_found = false;
};
