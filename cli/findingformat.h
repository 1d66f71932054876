#pragma once

#include "lint.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How kelvane-sort writes what --lint and --check find.
enum class FindingFormat {
    Text, // FILE:LINE: message, as compilers write it, for people and editors
    Github, // GitHub Actions workflow commands: one annotation per finding
    Sarif, // one SARIF 2.1.0 log of the whole run, for code scanning
};

// The format called `name` ("text", "github" or "sarif"); nothing for any other name.
std::optional<FindingFormat> findingFormatNamed(std::string_view name);

// The names findingFormatNamed takes, as a message lists them.
inline constexpr std::string_view findingFormatNames = "text, github or sarif";

// `finding` as one GitHub Actions workflow command, "::error file=F,line=L::message" (or
// "::warning ..." by its level, without ",line=L" when it has no line), its '\n' included.
// Whatever the name and the message hold, it stays one command: '%', CR and LF are escaped
// everywhere, ':' and ',' in the properties too.
std::string githubLine(const Finding &finding);

// The file `name` (as the messages show it) as a URI reference relative to `currentFolder`
// ("/" between folders, every byte of the name but the unreserved ones and "/" percent-encoded).
// A name that cannot be made relative (another drive, or no current folder) gives a file: URI.
std::string uriReference(const std::string &name, const std::filesystem::path &currentFolder);

// The SARIF 2.1.0 log of a run of kelvane-sort `version` that found `findings`: one run, a rule
// for each kind of finding, a result for each finding. Names are taken relative to
// `currentFolder`; a finding about standard input (named `stdinName`) has a location without
// a URI. Always valid JSON, whatever bytes the names hold; its '\n' included.
std::string sarifLog(const std::vector<Finding> &findings, std::string_view version,
                     const std::filesystem::path &currentFolder, std::string_view stdinName);

// Findings on their way to standard output in one format: a line as each comes for text and
// github, the whole log at the end for SARIF.
class FindingWriter
{
public:
    FindingWriter(FindingFormat format, std::string_view stdinName);

    // What to write now for `finding`; nothing where the format writes at the end.
    std::string add(const Finding &finding);

    // What to write once the run is over (the SARIF log, also of no findings); nothing for the
    // formats that wrote as they went.
    std::string end(std::string_view version, const std::filesystem::path &currentFolder) const;

private:
    FindingFormat m_format;
    std::string m_stdinName;
    std::vector<Finding> m_findings;
};
