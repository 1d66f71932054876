#pragma once

#include "unitpaths.h"

#include <functional>
#include <string>

class ProjectText;

// What lint looks at beyond missing unit files.
struct LintOptions
{
    bool letterCase = false; // a path whose letter case differs from the disk's
    bool verbose = false; // a note for each path that cannot be checked
};

// kelvane-sort --lint: finds the unit files a project or package file names that do not exist,
// and the units it and its .dproj do not share. Each finding is one line, "FILE:LINE: message",
// given to `output` (standard output, whose failures the caller hears of), the form compilers use,
// so that editors and CI annotate the line. Reads the disk and writes nothing to it.
class Linter
{
public:
    // Says `what` about `name` (a file, or FILE:LINE): a note, or an error.
    using Say = std::function<void(const std::string &name, const std::string &what)>;
    // Writes one whole line of output, its '\n' included.
    using Output = std::function<void(const std::string &line)>;

    Linter(Output output, Say note, Say error);

    // Checks the project file `name` (as the messages show it) whose text is `text`; `file` is
    // where it is on disk, "-" for standard input, whose paths are taken from the current
    // folder and which has no .dproj.
    void lint(const std::string &name, const std::string &file, const ProjectText &text,
              const LintOptions &options);

    // Whether any file checked so far had a finding.
    bool foundAny() const { return m_found; }

private:
    void finding(const std::string &where, const std::u16string &message);

    Output m_output;
    Say m_note;
    Say m_error;
    Disk m_disk;
    bool m_found = false;
};
