#include "lint/dproj.h"

#include "common/asciicase.h"
#include "common/unitscan.h"
#include "files/walk.h"
#include "lint/unitpaths.h"
#include "platform/utf.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// `name` without its last extension.
std::u16string baseName(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos || dot == 0 ? name
                                                                       : name.substr(0, dot));
}

std::u16string_view trimmed(std::u16string_view text)
{
    const auto blank = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::u16string *attribute(platform::XmlElement &element, std::u16string_view name)
{
    for (auto &[key, value] : element.attributes) {
        if (key == name)
            return &value;
    }
    return nullptr;
}

} // namespace

const std::vector<std::u16string> &dprojElementNames()
{
    static const std::vector<std::u16string> names = { u"DCCReference", u"MainSource" };
    return names;
}

std::u16string msbuildUnescaped(std::u16string_view value)
{
    std::u16string result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == u'%' && i + 2 < value.size()) {
            const int high = ascii::hexDigitValue(value[i + 1]);
            const int low = ascii::hexDigitValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                result += char16_t(high * 16 + low);
                i += 2;
                continue;
            }
        }
        result += value[i]; // a "%" without two digits stays, as MSBuild leaves it
    }
    return result;
}

std::u16string unitKey(std::u16string_view path)
{
    std::u16string key(path);
    std::replace(key.begin(), key.end(), u'/', u'\\');
    return platform::upperCase(key);
}

const FolderCache::Entry *dprojBeside(FolderCache &disk, const fs::path &folder,
                                      const std::string &projectName)
{
    const FolderCache::Entry *entry =
            disk.find(folder, baseName(utf::fromUtf8(projectName)) + u".dproj");
    return entry && entry->isFile ? entry : nullptr;
}

bool dprojBelongsTo(const std::vector<platform::XmlElement> &elements, FolderCache &disk,
                    const fs::path &folder, const std::string &projectName)
{
    const std::u16string own = platform::upperCase(utf::fromUtf8(projectName));
    const std::u16string base = platform::upperCase(baseName(own));
    const auto other = [&](const std::u16string &name) {
        const std::vector<const FolderCache::Entry *> found = disk.named(folder, name);
        return std::any_of(found.begin(), found.end(), [&](const FolderCache::Entry *entry) {
            return entry->isFile && entry->upper != own;
        });
    };
    const bool shared = other(base + u".DPR") || other(base + u".DPK");
    if (!shared)
        return true;
    return std::any_of(elements.begin(), elements.end(), [&](const platform::XmlElement &e) {
        return e.name == u"MainSource" && platform::upperCase(lastName(trimmed(e.text))) == own;
    });
}

std::vector<DprojUnit> dprojUnits(std::vector<platform::XmlElement> elements)
{
    std::vector<DprojUnit> units;
    units.reserve(elements.size());
    // Upper case maps character by character, so the ending alone tells; an ending of ASCII is
    // told without it.
    constexpr std::u16string_view pas = u".PAS";
    const auto endsInPas = [&](std::u16string_view path) {
        if (path.size() < pas.size())
            return false;
        const std::u16string_view ending = path.substr(path.size() - pas.size());
        if (std::all_of(ending.begin(), ending.end(), [](char16_t c) { return c < 0x80; }))
            return ascii::equalNoCase(ending, pas);
        return platform::upperCase(ending) == pas;
    };
    for (platform::XmlElement &element : elements) {
        if (element.name != u"DCCReference")
            continue;
        std::u16string *include = attribute(element, u"Include");
        if (!include)
            continue;
        // The IDE escapes few characters; a value without "%" is taken as it is.
        if (unitscan::find(*include, u'%') == std::u16string_view::npos) {
            if (endsInPas(*include))
                units.push_back({ std::move(*include), {}, element.line });
            continue;
        }
        std::u16string path = msbuildUnescaped(*include);
        if (endsInPas(path))
            units.push_back({ std::move(path), std::move(*include), element.line });
    }
    return units;
}
