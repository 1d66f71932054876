#include "cli/findingformat.h"

#include "cli/arguments.h"
#include "files/printedname.h"
#include "files/walk.h"
#include "platform/utf.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json; // members in the order written, as people read a log

// A kind of finding as the SARIF log describes it to code scanning.
struct RuleInfo
{
    Rule rule;
    std::string_view id;
    std::string_view description;
};

// In the order of Rule, so that a rule's index in the log is its place here.
constexpr std::array<RuleInfo, 6> ruleInfos = { {
        { Rule::MissingFile, "missing-unit-file",
          "A unit file named in the project file does not exist." },
        { Rule::LetterCase, "unit-path-letter-case",
          "A unit path differs in letter case from the file on disk." },
        { Rule::NotInDproj, "unit-not-in-dproj",
          "A unit of the project file is not listed in its .dproj." },
        { Rule::NotInProjectFile, "unit-not-in-project-file",
          "A unit listed in the .dproj is not named in the project file." },
        { Rule::WouldBeRewritten, "would-be-rewritten",
          "The project file's unit list is not sorted: the sort would rewrite the file." },
        { Rule::UnreadableClause, "unreadable-clause",
          "The project file's uses or contains clause cannot be read to its end, so its units "
          "go unchecked." },
} };

std::size_t indexOf(Rule rule)
{
    return std::size_t(std::find_if(ruleInfos.begin(), ruleInfos.end(),
                                    [&](const RuleInfo &info) { return info.rule == rule; })
                       - ruleInfos.begin());
}

std::string_view sarifLevel(Level level)
{
    return level == Level::Error ? "error" : "warning";
}

// `text` as a workflow command takes it: in a property's value (`property`) ':' and ','
// would end the value, and anywhere '%', CR and LF would be read as escapes or end the command.
std::string githubEscaped(std::string_view text, bool property)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '%':
            escaped += "%25";
            break;
        case '\r':
            escaped += "%0D";
            break;
        case '\n':
            escaped += "%0A";
            break;
        case ':':
            escaped += property ? "%3A" : ":";
            break;
        case ',':
            escaped += property ? "%2C" : ",";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
            || c == '.' || c == '_' || c == '~';
}

std::string percentEncoded(std::string_view bytes)
{
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (isUnreserved(byte) || c == '/') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

Json sarifRules()
{
    Json rules = Json::array();
    for (const RuleInfo &info : ruleInfos) {
        Json rule = Json::object();
        rule["id"] = info.id;
        rule["shortDescription"]["text"] = info.description;
        rule["defaultConfiguration"]["level"] = sarifLevel(levelOf(info.rule));
        rules.push_back(std::move(rule));
    }
    return rules;
}

// Where `file` is, for a result or a notification: its URI, or for standard input a description.
Json artifactLocation(const std::string &file, const fs::path &currentFolder,
                      std::string_view stdinName)
{
    Json artifact = Json::object();
    if (file == stdinName)
        artifact["description"] = { { "text", "standard input" } };
    else
        artifact["uri"] = uriReference(file, currentFolder);
    return artifact;
}

Json sarifLocation(const std::string &file, long line, const fs::path &currentFolder,
                   std::string_view stdinName)
{
    Json physical = Json::object();
    physical["artifactLocation"] = artifactLocation(file, currentFolder, stdinName);
    if (line > 0)
        physical["region"]["startLine"] = line;
    Json location = Json::object();
    location["physicalLocation"] = std::move(physical);
    return location;
}

Json sarifMessage(std::string_view text)
{
    return { { "text", printedText(text) } };
}

Json sarifResult(const Finding &finding, const fs::path &currentFolder, std::string_view stdinName)
{
    const std::size_t index = indexOf(finding.rule);
    Json result = Json::object();
    result["ruleId"] = ruleInfos[index].id;
    result["ruleIndex"] = index;
    result["level"] = sarifLevel(finding.level);
    result["message"] = sarifMessage(utf::toUtf8(finding.message));
    result["locations"] =
            Json::array({ sarifLocation(finding.file, finding.line, currentFolder, stdinName) });
    return result;
}

// The run's one invocation: whether it succeeded and its exit status, which a reader of the log
// needs to tell a partial log from a whole one, with every error and note it said.
Json sarifInvocation(const RunOutcome &outcome, const fs::path &currentFolder,
                     std::string_view stdinName)
{
    Json notifications = Json::array();
    for (const Notification &said : outcome.notifications) {
        Json notification = Json::object();
        notification["level"] = said.error ? "error" : "note";
        notification["message"] = sarifMessage(said.text);
        if (!said.file.empty())
            notification["locations"] =
                    Json::array({ sarifLocation(said.file, said.line, currentFolder, stdinName) });
        notifications.push_back(std::move(notification));
    }
    Json invocation = Json::object();
    invocation["executionSuccessful"] = outcome.exitCode != ExitCode::Error;
    invocation["exitCode"] = int(outcome.exitCode);
    if (currentFolder.is_absolute())
        invocation["workingDirectory"]["uri"] = uriReference(nameOf(currentFolder), {}) + "/";
    invocation["toolExecutionNotifications"] = std::move(notifications);
    return invocation;
}

} // namespace

std::optional<FindingFormat> findingFormatNamed(std::string_view name)
{
    if (name == "text")
        return FindingFormat::Text;
    if (name == "github")
        return FindingFormat::Github;
    if (name == "sarif")
        return FindingFormat::Sarif;
    return std::nullopt;
}

std::string githubLine(const Finding &finding, std::string_view stdinName)
{
    std::string line = finding.level == Level::Error ? "::error" : "::warning";
    // Standard input is no file of the repository: an annotation naming it would point nowhere.
    std::string properties;
    if (finding.file != stdinName)
        properties = "file=" + githubEscaped(printedText(finding.file), true);
    if (finding.line > 0)
        properties += (properties.empty() ? "line=" : ",line=") + std::to_string(finding.line);
    if (!properties.empty())
        line += " " + properties;
    return line + "::" + githubEscaped(printedText(utf::toUtf8(finding.message)), false) + "\n";
}

std::string uriReference(const std::string &name, const fs::path &currentFolder)
{
    fs::path path;
    try {
        path = pathOf(name);
    } catch (const std::system_error &) {
        // A name the system cannot convert to its own form is given as written: the URI still
        // names its bytes.
        return percentEncoded(name);
    }
    // A name is taken in full first, so that "../here/App.dpr" from "here" is "App.dpr", as the
    // same file named in full is: one file, one URI, however it was named.
    if (currentFolder.is_absolute()) {
        if (path.is_relative())
            path = currentFolder / path;
        path = path.lexically_normal();
        const fs::path relative = path.lexically_relative(currentFolder);
        if (!relative.empty() && *relative.begin() != "..")
            path = relative;
    } else {
        path = path.lexically_normal();
    }
    const std::u8string generic = path.generic_u8string();
    const std::string encoded = percentEncoded(std::string(generic.begin(), generic.end()));
    if (!path.is_absolute())
        return encoded;
    return encoded.starts_with('/') ? "file://" + encoded : "file:///" + encoded;
}

std::string sarifLog(const std::vector<Finding> &findings, const RunOutcome &outcome,
                     std::string_view version, const fs::path &currentFolder,
                     std::string_view stdinName)
{
    Json results = Json::array();
    for (const Finding &finding : findings)
        results.push_back(sarifResult(finding, currentFolder, stdinName));
    Json run = Json::object();
    run["tool"]["driver"]["name"] = programName;
    run["tool"]["driver"]["version"] = version;
    run["tool"]["driver"]["rules"] = sarifRules();
    run["invocations"] = Json::array({ sarifInvocation(outcome, currentFolder, stdinName) });
    run["results"] = std::move(results);
    Json log = Json::object();
    log["$schema"] = "https://json.schemastore.org/sarif-2.1.0.json";
    log["version"] = "2.1.0";
    log["runs"] = Json::array({ std::move(run) });
    // Messages are escaped to UTF-8 text; replacing what bad bytes remain (the tool's version,
    // a rule's text) keeps the log JSON, where throwing would lose every finding.
    return log.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

FindingWriter::FindingWriter(FindingFormat format, std::string_view stdinName)
    : m_format(format), m_stdinName(stdinName)
{ }

std::string FindingWriter::add(const Finding &finding)
{
    switch (m_format) {
    case FindingFormat::Text:
        return textLine(finding);
    case FindingFormat::Github:
        return githubLine(finding, m_stdinName);
    case FindingFormat::Sarif:
        m_findings.push_back(finding);
        break;
    }
    return {};
}

void FindingWriter::said(Notification notification)
{
    if (m_format == FindingFormat::Sarif)
        m_outcome.notifications.push_back(std::move(notification));
}

std::string FindingWriter::end(ExitCode exitCode, std::string_view version,
                               const fs::path &currentFolder)
{
    if (m_format != FindingFormat::Sarif)
        return {};
    m_outcome.exitCode = exitCode;
    return sarifLog(m_findings, m_outcome, version, currentFolder, m_stdinName);
}
