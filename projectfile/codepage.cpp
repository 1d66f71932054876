#include "projectfile/codepage.h"

#include "common/asciicase.h"
#include "platform/codepages.h"
#include "platform/platform.h"
#include "projectfile/projectfile.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// A locale tag taken apart: "sr_Latn_RS.UTF-8@latin" is sr, Latn, RS.
struct LocaleParts
{
    std::string language;
    std::string script; // "Latn", "Cyrl", "Hant", ... or empty
    std::string region; // "RS", "TW", ... or empty
};

LocaleParts parseLocale(std::string_view tag)
{
    LocaleParts parts;
    std::string_view modifier;
    if (const std::size_t at = tag.find('@'); at != std::string_view::npos) {
        modifier = tag.substr(at + 1);
        tag = tag.substr(0, at);
    }
    if (const std::size_t dot = tag.find('.'); dot != std::string_view::npos)
        tag = tag.substr(0, dot); // the character set says nothing of the language
    bool first = true;
    while (!tag.empty()) {
        const std::size_t end = std::min(tag.find_first_of("_-"), tag.size());
        std::string piece(tag.substr(0, end));
        tag = tag.substr(std::min(end + 1, tag.size()));
        std::transform(piece.begin(), piece.end(), piece.begin(), ascii::toLower<char>);
        if (first)
            parts.language = piece;
        else if (piece.size() == 4)
            parts.script = piece;
        else if (parts.region.empty())
            parts.region = piece;
        first = false;
    }
    if (ascii::equalNoCase<char>(modifier, "latin"))
        parts.script = "latn";
    else if (ascii::equalNoCase<char>(modifier, "cyrillic"))
        parts.script = "cyrl";
    return parts;
}

bool isOneOf(const std::string &language, std::initializer_list<std::string_view> languages)
{
    return std::find(languages.begin(), languages.end(), language) != languages.end();
}

} // namespace

unsigned codePageNumber(std::string_view name)
{
    for (const platform::CodePage &page : platform::codePages) {
        if (!page.name.empty() && ascii::equalNoCase<char>(name, page.name))
            return page.number;
    }
    for (const std::string_view prefix : { "windows-", "cp" }) {
        if (ascii::startsWithNoCase(name, prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    unsigned number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size()
        || platform::findCodePage(number) == nullptr)
        return 0;
    return number;
}

std::string codePageName(unsigned page)
{
    const platform::CodePage *found = platform::findCodePage(page);
    if (found != nullptr && !found->name.empty())
        return std::string(found->name);
    return "windows-" + std::to_string(page);
}

std::string acceptedCodePages()
{
    // The numbers, runs of three or more as one range, then the names.
    std::string numbers, names;
    const auto &pages = platform::codePages;
    for (std::size_t i = 0; i < pages.size();) {
        if (pages[i].kind == platform::PageKind::Utf8) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < pages.size() && pages[last + 1].number == pages[last].number + 1
               && pages[last + 1].kind != platform::PageKind::Utf8)
            ++last;
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(pages[i].number);
        if (last >= i + 2) {
            numbers += " to " + std::to_string(pages[last].number);
            i = last + 1;
        } else {
            ++i;
        }
    }
    std::size_t named = 0;
    for (const platform::CodePage &page : pages)
        named += page.name.empty() ? 0 : 1;
    std::size_t said = 0;
    for (const platform::CodePage &page : pages) {
        if (page.name.empty())
            continue;
        ++said;
        names += (said == 1 ? "" : said == named ? " or " : ", ") + std::string(page.name);
    }
    return "a Windows ANSI code page as 1251, cp1251 or windows-1251 (" + numbers + "), or " + names
            + ", in any letter case";
}

std::string ansiCodePageForLocale(std::string_view locale)
{
    const LocaleParts parts = parseLocale(locale);
    const std::string &language = parts.language;
    if (isOneOf(language, { "ru", "uk", "be", "bg", "mk", "kk" }))
        return "windows-1251";
    // Windows gives Serbian in Latin letters the Central European page.
    if (language == "sr")
        return parts.script == "latn" ? "windows-1250" : "windows-1251";
    if (isOneOf(language, { "pl", "cs", "sk", "hu", "sl", "hr", "ro" }))
        return "windows-1250";
    if (language == "el")
        return "windows-1253";
    if (language == "tr")
        return "windows-1254";
    if (language == "he")
        return "windows-1255";
    if (isOneOf(language, { "ar", "fa" }))
        return "windows-1256";
    if (isOneOf(language, { "et", "lv", "lt" }))
        return "windows-1257";
    if (language == "vi")
        return "windows-1258";
    if (language == "th")
        return "windows-874";
    if (language == "ja")
        return "Shift_JIS";
    if (language == "ko")
        return "windows-949";
    if (language == "zh") {
        // Traditional characters where the script says so, or, without a script, in the
        // regions that write them.
        const bool traditional = parts.script.empty() ? isOneOf(parts.region, { "tw", "hk", "mo" })
                                                      : parts.script == "hant";
        return traditional ? "Big5" : "GBK";
    }
    return "windows-1252";
}

std::string ansiCodePageName()
{
    const unsigned system = platform::systemAnsiCodePage();
    return system != 0 ? codePageName(system) : ansiCodePageForLocale(platform::localeName());
}

bool isKnownCodePage(const std::string &codePage)
{
    const unsigned page = codePageNumber(codePage.empty() ? ansiCodePageName() : codePage);
    return page != 0 && platform::hasCodePage(page);
}
