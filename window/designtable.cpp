// Prints the design table for the scripts that drive a window from outside, so that they read
// the controls' places from the program rather than from the header's text:
//   client WIDTH HEIGHT
//   control NAME LEFT TOP WIDTH HEIGHT ANCHORS     (ANCHORS: Left,Top,Right,Bottom, or none)
// one control a line, in pixels at the design's 96 pixels per inch.
//   kelvane-design-table

#include "window/design.h"

#include <cstdio>
#include <string>

namespace {

struct AnchorName
{
    design::Anchor anchor;
    const char *name;
};
constexpr AnchorName anchorNames[] = {
    { design::Left, "Left" },
    { design::Top, "Top" },
    { design::Right, "Right" },
    { design::Bottom, "Bottom" },
};

// The edges in `anchors`, comma-separated.
std::string anchorList(unsigned anchors)
{
    std::string list;
    for (const AnchorName &edge : anchorNames) {
        if (!(anchors & edge.anchor))
            continue;
        if (!list.empty())
            list += ',';
        list += edge.name;
    }
    return list.empty() ? "none" : list;
}

} // namespace

int main()
{
    std::printf("client %d %d\n", design::clientWidth, design::clientHeight);
    for (const design::Control &control : design::controls) {
        std::printf("control %.*s %d %d %d %d %s\n", int(control.name.size()), control.name.data(),
                    control.place.left, control.place.top, control.place.width,
                    control.place.height, anchorList(control.anchors).c_str());
    }
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
