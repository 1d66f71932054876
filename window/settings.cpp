#include "window/settings.h"

#include "common/error.h"
#include "common/filehistory.h"
#include "platform/utf.h"
#include "window/design.h"
#include "window/mainview.h"

#include <algorithm>

namespace {

constexpr std::u16string_view heightName = u"Height";
constexpr std::u16string_view leftName = u"Left";
constexpr std::u16string_view pixelsPerInchName = u"PixelsPerInch";
constexpr std::u16string_view topName = u"Top";
constexpr std::u16string_view widthName = u"Width";
constexpr std::u16string_view itemsName = u"cbFile.Items";
constexpr std::u16string_view textName = u"cbFile.Text";

// Window coordinates beyond 16 bits are not a place or size any screen has: such a value was
// not written by us, and applying it would put the window out of reach.
constexpr std::int64_t coordinateLimit = 32767;
// Pixels per inch from a quarter to ten times the design's 96: what screens have.
constexpr std::int64_t lowestPixelsPerInch = 24;
constexpr std::int64_t highestPixelsPerInch = 960;
// A file name longer than Windows' longest path was not written by us.
constexpr std::size_t longestName = 32767;

std::optional<int> readRange(const SettingsStore &store, std::u16string_view name,
                             std::int64_t lowest, std::int64_t highest)
{
    const std::optional<std::int64_t> value = store.readInteger(name);
    if (value && *value >= lowest && *value <= highest)
        return int(*value);
    return std::nullopt;
}

// A size read at `from` pixels per inch, for a window at `to`.
int scaled(int size, int from, int to)
{
    return int(std::clamp<std::int64_t>(std::int64_t(size) * to / from, 1, coordinateLimit));
}

} // namespace

const std::vector<std::u16string_view> &PropStorage::storedProps()
{
    static const std::vector<std::u16string_view> props = {
        heightName, leftName, pixelsPerInchName, topName, widthName, itemsName, textName,
    };
    return props;
}

PropStorage::PropStorage(const SettingsManager &manager, MainView &view)
    : m_manager(manager), m_view(view)
{ }

void PropStorage::formShow()
{
    read();
}

void PropStorage::formCloseQuery()
{
    write();
}

void PropStorage::formDestroy()
{
    // Before the first read there is nothing to keep: writing the designed values then would
    // wipe out what the user had.
    if (m_hasRead && !m_writtenSinceRead)
        write();
}

void PropStorage::read()
{
    // Whatever the store holds, the window starts: a value that cannot be read is skipped.
    m_hasRead = true;
    m_writtenSinceRead = false;
    std::unique_ptr<SettingsStore> store;
    try {
        store = m_manager.open(Section);
    } catch (...) {
        return;
    }
    if (!store)
        return;
    const std::optional<int> height = readRange(*store, heightName, 1, coordinateLimit);
    const std::optional<int> left = readRange(*store, leftName, -coordinateLimit, coordinateLimit);
    const std::optional<int> pixelsPerInch =
            readRange(*store, pixelsPerInchName, lowestPixelsPerInch, highestPixelsPerInch);
    const std::optional<int> top = readRange(*store, topName, -coordinateLimit, coordinateLimit);
    const std::optional<int> width = readRange(*store, widthName, 1, coordinateLimit);
    const std::optional<std::vector<std::u16string>> items = store->readTextList(itemsName);
    const std::optional<std::u16string> text = store->readText(textName);

    const Rect current = m_view.windowPlace();
    Rect place{ left.value_or(current.left), top.value_or(current.top),
                width.value_or(current.width), height.value_or(current.height) };
    // Sizes stored at another resolution keep their size in inches, as the design does.
    const int now = m_view.pixelsPerInch();
    if (pixelsPerInch && *pixelsPerInch != now) {
        if (width)
            place.width = scaled(place.width, *pixelsPerInch, now);
        if (height)
            place.height = scaled(place.height, *pixelsPerInch, now);
    }
    // A window smaller than the design allows is of no use: its editor shows next to nothing.
    const Margins frame = m_view.windowFrame();
    const int smallestWidth =
            design::scaled(design::minClientWidth, now) + frame.left + frame.right;
    const int smallestHeight =
            design::scaled(design::minClientHeight, now) + frame.top + frame.bottom;
    place.width = std::max(place.width, smallestWidth);
    place.height = std::max(place.height, smallestHeight);
    // The designed place is not used: without both coordinates the system places the window.
    if (left && top)
        m_view.setWindowPlace(place);
    else if (width || height)
        m_view.setWindowSize(place.width, place.height);

    if (items) {
        // A longer list than the field holds keeps its most recently added entries.
        std::vector<std::u16string> kept;
        const std::size_t skipped = items->size() > std::size_t(FileHistory::DropDownCount)
                ? items->size() - std::size_t(FileHistory::DropDownCount)
                : 0;
        for (std::size_t i = skipped; i < items->size(); ++i) {
            if ((*items)[i].size() <= longestName)
                kept.push_back((*items)[i]);
        }
        m_view.setFileItems(kept);
    }
    if (text && text->size() <= longestName)
        m_view.setFileText(*text);
}

void PropStorage::write()
{
    // A failed attempt counts too: destruction must not repeat the same error.
    m_writtenSinceRead = true;
    const std::unique_ptr<SettingsStore> store = m_manager.open(Section);
    const Rect place = m_view.windowPlace();
    store->writeInteger(heightName, place.height);
    store->writeInteger(leftName, place.left);
    store->writeInteger(pixelsPerInchName, m_view.pixelsPerInch());
    store->writeInteger(topName, place.top);
    store->writeInteger(widthName, place.width);
    store->writeTextList(itemsName, m_view.fileItems());
    store->writeText(textName, m_view.fileText());
    if (!store->commit()) {
        throw Error(utf::toUtf8(u"Cannot save the window settings to \"" + store->place() + u"\""));
    }
}
