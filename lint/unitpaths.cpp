/*
 * Works on path text alone, without looking at the disk. partsOf cuts at each separator and
 * records offsets; namesOf turns these into views and drops the empty ones. The views from namesOf
 * and lastName point into the caller's text, which must outlive them.
 */
#include "lint/unitpaths.h"

#include "common/asciicase.h"
#include "common/unitscan.h"

#include <algorithm>

namespace {

bool isSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

} // namespace

std::vector<PathPart> partsOf(std::u16string_view path)
{
    std::vector<PathPart> parts;
    partsOf(path, parts);
    return parts;
}

void partsOf(std::u16string_view path, std::vector<PathPart> &parts)
{
    parts.clear();
    std::size_t start = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (isSeparator(path[i])) {
            parts.push_back({ start, i - start });
            start = i + 1;
        }
    }
    // The rest after the last separator counts even when empty, so there is one part more than
    // separators: "a//b" gives {0,1}, {2,0}, {3,1}, and an empty path {0,0}.
    parts.push_back({ start, path.size() - start });
}

std::vector<std::u16string_view> namesOf(std::u16string_view path)
{
    std::vector<std::u16string_view> names;
    for (const PathPart &part : partsOf(path)) {
        if (part.length > 0)
            names.push_back(path.substr(part.start, part.length));
    }
    return names;
}

std::optional<std::string> uncheckable(std::u16string_view path)
{
    if (!path.empty() && isSeparator(path[0]))
        return "an absolute path is not checked";
    // The size test guards path[1]; no separator need follow the colon, so "C:Unit1.pas" counts
    // too.
    if (path.size() >= 2 && ascii::isLetter(path[0]) && path[1] == u':')
        return "a path with a drive letter is not checked";
    if (unitscan::find(path, u"$(") != std::u16string_view::npos)
        return "a path holding $( is not checked";
    return std::nullopt;
}

std::u16string_view lastName(std::u16string_view path)
{
    // A path ending in a separator gives an empty name.
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1]))
        --start;
    return path.substr(start);
}

std::u16string doubledApostrophes(std::u16string_view text)
{
    std::u16string result;
    for (const char16_t c : text) {
        result += c;
        if (c == u'\'')
            result += c;
    }
    return result;
}

std::u16string singleApostrophes(std::u16string_view text)
{
    if (text.find(u'\'') == std::u16string_view::npos)
        return std::u16string(text); // most paths hold none
    std::u16string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        result += text[i];
        // Skips the second of a pair; a lone apostrophe stays, so three in a row become two.
        if (text[i] == u'\'' && i + 1 < text.size() && text[i + 1] == u'\'')
            ++i;
    }
    return result;
}
