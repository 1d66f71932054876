/*
 * Keeps settings as values of one registry key per section under HKEY_CURRENT_USER.
 * RegistrySettings only joins its root and the section into a path and hands out a store for it;
 * the registry is touched later, when that store reads or writes. Reads open the key afresh and
 * give nothing when type or size does not fit, while writes share one handle opened by the first
 * of them. Writes return nothing, so a caller learns of their failure from commit.
 */
#include "winapp/registry.h"

#include "winapp/win32text.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace {

// More than any value the window writes: a larger one was not written by us.
constexpr DWORD largestValue = 1024 * 1024;

class RegistryStore final : public SettingsStore
{
public:
    explicit RegistryStore(std::wstring path) : m_path(std::move(path)) { }
    ~RegistryStore() override
    {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    RegistryStore(const RegistryStore &) = delete;
    RegistryStore &operator=(const RegistryStore &) = delete;

    std::optional<std::int64_t> readInteger(std::u16string_view name) const override
    {
        DWORD type = 0;
        const std::optional<std::vector<BYTE>> data = query(name, type);
        if (!data)
            return std::nullopt;
        if (type == REG_DWORD && data->size() == sizeof(DWORD)) {
            // The signed 32-bit step keeps the sign on widening: the bytes FF FF FF FF read as -1,
            // not 4294967295.
            std::int32_t value = 0;
            std::memcpy(&value, data->data(), sizeof value); // written from a signed int
            return value;
        }
        if (type == REG_QWORD && data->size() == sizeof(std::int64_t)) {
            std::int64_t value = 0;
            std::memcpy(&value, data->data(), sizeof value);
            return value;
        }
        return std::nullopt;
    }

    std::optional<std::u16string> readText(std::u16string_view name) const override
    {
        DWORD type = 0;
        const std::optional<std::vector<BYTE>> data = query(name, type);
        // An odd byte count is not whole UTF-16 units, and the copy below would overrun the text:
        // 5 bytes make room for 2 units, which is 4 bytes.
        if (!data || (type != REG_SZ && type != REG_EXPAND_SZ) || data->size() % 2 != 0)
            return std::nullopt;
        std::u16string text(data->size() / 2, u'\0');
        std::memcpy(text.data(), data->data(), data->size());
        // The terminating null, when the writer stored one (the registry does not insist).
        if (const std::size_t end = text.find(u'\0'); end != std::u16string::npos)
            text.resize(end);
        return text;
    }

    std::optional<std::vector<std::u16string>> readTextList(std::u16string_view name) const override
    {
        DWORD type = 0;
        const std::optional<std::vector<BYTE>> data = query(name, type);
        if (!data || type != REG_MULTI_SZ || data->size() % 2 != 0)
            return std::nullopt;
        std::u16string all(data->size() / 2, u'\0');
        std::memcpy(all.data(), data->data(), data->size());
        std::vector<std::u16string> list;
        std::size_t start = 0;
        // For a, null, b, null, null the entries start at 0 and 2; at 4 a null is found at once
        // and ends the list.
        while (start < all.size()) {
            std::size_t end = all.find(u'\0', start);
            if (end == std::u16string::npos)
                end = all.size();
            if (end == start)
                break; // the empty string that ends the list
            list.push_back(all.substr(start, end - start));
            start = end + 1;
        }
        return list;
    }

    void writeInteger(std::u16string_view name, std::int64_t value) override
    {
        const auto dword = DWORD(std::int32_t(value));
        set(name, REG_DWORD, &dword, sizeof dword);
    }

    void writeText(std::u16string_view name, std::u16string_view text) override
    {
        // The view need not end in a null; the copy does, and the size counts it: two letters are
        // stored as 6 bytes.
        const std::u16string data(text);
        set(name, REG_SZ, data.c_str(), DWORD((data.size() + 1) * sizeof(char16_t)));
    }

    // REG_MULTI_SZ cannot hold an empty string, which would end the list: an empty entry
    // names no file and is left out.
    void writeTextList(std::u16string_view name, const std::vector<std::u16string> &texts) override
    {
        std::u16string data;
        for (const std::u16string &text : texts) {
            if (!text.empty() && text.find(u'\0') == std::u16string::npos)
                data += text + u'\0';
        }
        // This null ends the list itself and must be in the counted size. An empty list is stored
        // as one null and so reads back as empty, not as missing.
        data += u'\0';
        set(name, REG_MULTI_SZ, data.c_str(), DWORD(data.size() * sizeof(char16_t)));
    }

    bool commit() override
    {
        // m_failed is never cleared, so after one failed write every later commit on this store
        // returns false too.
        if (m_key != nullptr && RegFlushKey(m_key) != ERROR_SUCCESS)
            m_failed = true;
        return !m_failed;
    }

    std::u16string place() const override { return u"HKEY_CURRENT_USER\\" + fromWide(m_path); }

private:
    // Opens the key for reading only, so looking up a setting never creates it. `type` means
    // something only when data is returned.
    std::optional<std::vector<BYTE>> query(std::u16string_view name, DWORD &type) const
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, KEY_QUERY_VALUE, &key)
            != ERROR_SUCCESS)
            return std::nullopt;
        const std::wstring valueName = toWide(name);
        DWORD size = 0;
        std::optional<std::vector<BYTE>> result;
        // With no buffer this call gives only the size, so an oversized value is turned down
        // before memory is taken for it.
        if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size)
                    == ERROR_SUCCESS
            && size <= largestValue) {
            std::vector<BYTE> data(size);
            // The value may change between the two calls: one that grew fails here and reads as
            // missing, one that shrank is cut to the size now reported.
            if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size)
                        == ERROR_SUCCESS
                && size <= data.size()) {
                data.resize(size);
                result = std::move(data);
            }
        }
        RegCloseKey(key);
        return result;
    }

    void set(std::u16string_view name, DWORD type, const void *data, DWORD size)
    {
        if (m_key == nullptr
            && RegCreateKeyExW(HKEY_CURRENT_USER, m_path.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                               nullptr, &m_key, nullptr)
                    != ERROR_SUCCESS) {
            // Null lets the next write try to create the key again, and leaves the destructor
            // nothing to close.
            m_key = nullptr;
            m_failed = true;
            return;
        }
        if (RegSetValueExW(m_key, toWide(name).c_str(), 0, type, static_cast<const BYTE *>(data),
                           size)
            != ERROR_SUCCESS)
            m_failed = true;
    }

    std::wstring m_path;
    HKEY m_key = nullptr;
    bool m_failed = false;
};

} // namespace

RegistrySettings::RegistrySettings(std::wstring root) : m_root(std::move(root)) { }

std::wstring RegistrySettings::defaultRoot()
{
    return L"Software\\" + toWide(Organization) + L"\\" + toWide(Application);
}

std::unique_ptr<SettingsStore> RegistrySettings::open(std::u16string_view section) const
{
    return std::make_unique<RegistryStore>(m_root + L"\\" + toWide(section));
}
