#pragma once

#include "cli/cli.h"
#include "lint/lint.h"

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
// "::warning ..." by its level, without ",line=L" when it has no line), its '\n' included. A
// finding about standard input (named `stdinName`) has no file there. Name and message are shown
// as printedText shows them, control characters and bytes that are not UTF-8 escaped, so that a
// log viewer acts on none of them; then '%', CR and LF are escaped everywhere, ':' and ',' in
// the properties too, so that whatever they hold it stays one command.
std::string githubLine(const Finding &finding, std::string_view stdinName = {});

// The file `name` (as the messages show it) as a URI reference: relative to `currentFolder` for
// a file at or below it, however the name reaches it ("/" between folders, every byte of the name
// but the unreserved ones and "/" percent-encoded); for any other file (above the current
// folder, on another drive, or with no current folder to be relative to) an absolute file: URI.
std::string uriReference(const std::string &name, const std::filesystem::path &currentFolder);

// What the run said besides its findings, as standard error said it: an error or a note about
// a file, at a line where `line` is not 0.
struct Notification
{
    bool error = false; // else a note
    std::string file; // as the messages show it; empty for none
    long line = 0;
    std::string text;
};

// How a run went: what it exits with, and each error and note it said on the way.
struct RunOutcome
{
    ExitCode exitCode = ExitCode::Ok;
    std::vector<Notification> notifications;
};

// The SARIF 2.1.0 log of a run of kelvane-sort `version` that found `findings`: one run, a rule
// for each kind of finding, a result for each finding, and one invocation saying whether the run
// succeeded (an exit status other than 2), its exit status, and each error and note of
// `outcome`, so that a log of a failed run never reads as a whole one. Names are taken relative
// to `currentFolder`; a finding about standard input (named `stdinName`) has a location without
// a URI. Messages are shown as printedText shows them. Always valid JSON, whatever bytes the
// names hold; its '\n' included.
std::string sarifLog(const std::vector<Finding> &findings, const RunOutcome &outcome,
                     std::string_view version, const std::filesystem::path &currentFolder,
                     std::string_view stdinName);

// Findings on their way to standard output in one format: a line as each comes for text and
// github, the whole log at the end for SARIF.
class FindingWriter
{
public:
    FindingWriter(FindingFormat format, std::string_view stdinName);

    // What to write now for `finding`; nothing where the format writes at the end.
    std::string add(const Finding &finding);

    // Keeps `notification` for the log, where the format has one.
    void said(Notification notification);

    // What to write once the run is over, which exits with `exitCode` (the SARIF log, also of no
    // findings); nothing for the formats that wrote as they went.
    std::string end(ExitCode exitCode, std::string_view version,
                    const std::filesystem::path &currentFolder);

private:
    FindingFormat m_format;
    std::string m_stdinName;
    std::vector<Finding> m_findings;
    RunOutcome m_outcome;
};
