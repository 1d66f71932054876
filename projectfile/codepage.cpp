#include "codepage.h"

#include "platform.h"
#include "projectfile.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

struct NamedPage
{
    std::string_view name;
    unsigned page;
};

// The names the codecs of other programs give the double-byte pages, which users pass on.
constexpr std::array namedPages{
    NamedPage{ "Shift_JIS", 932 },
    NamedPage{ "GBK", 936 },
    NamedPage{ "Big5", 950 },
    NamedPage{ "UTF-8", 65001 },
};

constexpr std::array ansiPages{ 874u,  932u,  936u,  949u,  950u,  1250u, 1251u, 1252u,
                                1253u, 1254u, 1255u, 1256u, 1257u, 1258u, 65001u };

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower(x) == lower(y);
           });
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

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
        std::transform(piece.begin(), piece.end(), piece.begin(), lower);
        if (first)
            parts.language = piece;
        else if (piece.size() == 4)
            parts.script = piece;
        else if (parts.region.empty())
            parts.region = piece;
        first = false;
    }
    if (equalNoCase(modifier, "latin"))
        parts.script = "latn";
    else if (equalNoCase(modifier, "cyrillic"))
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
    for (const NamedPage &named : namedPages) {
        if (equalNoCase(name, named.name))
            return named.page;
    }
    for (const std::string_view prefix : { "windows-", "cp" }) {
        if (startsWithNoCase(name, prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    unsigned page = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), page);
    if (error != std::errc() || end != name.data() + name.size()
        || std::find(ansiPages.begin(), ansiPages.end(), page) == ansiPages.end())
        return 0;
    return page;
}

std::string codePageName(unsigned page)
{
    for (const NamedPage &named : namedPages) {
        if (named.page == page)
            return std::string(named.name);
    }
    return "windows-" + std::to_string(page);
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
