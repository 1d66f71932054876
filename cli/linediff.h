#pragma once

#include <string>
#include <string_view>

// The unified diff, with three lines of context, that turns the bytes `before` into the bytes
// `after`, labelled `label` on both sides (`patch -p0`, `git apply -p0`); empty when the two are
// the same.
//
// Lines end after each LF and keep all they hold, CR included, so that a diff of a CR LF file
// applies to that file as it is; a last line without LF is followed by "\ No newline at end of
// file". A label with a space, a control character, a quote or a backslash is written in C
// quotes, as both tools read it, so that no file name can end the header line early.
//
// The changes come from Myers' O(ND) algorithm in linear space (the middle snake, divided and
// conquered), after the shortcuts a diff needs on real files: the lines the two sides begin and
// end with are set aside, every line is numbered once so that the search compares integers, and
// lines found on one side only are taken out of the search, since they cannot match. A search
// that passes 4,096 edits (or the square root of the lines, when larger) without meeting takes
// the furthest split it reached, so that thoroughly reordered files stay fast at the price of a
// diff that is not the shortest.
std::string lineDiff(std::string_view label, std::string_view before, std::string_view after);
