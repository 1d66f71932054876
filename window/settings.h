#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class MainView;

// One section of the remembered settings, open for reading and writing. Each window brings its
// own: QSettings on Linux, the registry key under HKEY_CURRENT_USER on Windows.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    // The value stored under `name`, or nothing when there is none or it is of another kind.
    // Never throws, whatever the store holds.
    virtual std::optional<std::int64_t> readInteger(std::u16string_view name) const = 0;
    virtual std::optional<std::u16string> readText(std::u16string_view name) const = 0;
    virtual std::optional<std::vector<std::u16string>>
    readTextList(std::u16string_view name) const = 0;

    virtual void writeInteger(std::u16string_view name, std::int64_t value) = 0;
    virtual void writeText(std::u16string_view name, std::u16string_view text) = 0;
    virtual void writeTextList(std::u16string_view name,
                               const std::vector<std::u16string> &texts) = 0;
    // Makes what was written last; false when any of it could not be kept.
    virtual bool commit() = 0;
    // Where the settings live, as the user would look for them.
    virtual std::u16string place() const = 0;
};

// Where the remembered settings live (the window's `regMain`): opens a section of them.
class SettingsManager
{
public:
    // The one definition of the settings' place: the company, then the program.
    static constexpr std::u16string_view Organization = u"Brenmoor";
    static constexpr std::u16string_view Application = u"Kelvane";

    virtual ~SettingsManager() = default;
    virtual std::unique_ptr<SettingsStore> open(std::u16string_view section) const = 0;
};

// Which of the window's properties are remembered, and when (the window's `propMain`): read
// back each time the window is shown, written when a close request goes ahead, and written at
// destruction when nothing was written since the last read.
class PropStorage
{
public:
    static constexpr std::u16string_view Section = u"Main.Form";
    // The stored properties, read and written in this order.
    static const std::vector<std::u16string_view> &storedProps();

    PropStorage(const SettingsManager &manager, MainView &view);

    // Applies every readable stored value; one that is missing, of the wrong kind or out of
    // range leaves the window's current value. Reading errors are not reported.
    void formShow();
    // Writes every stored property. Throws Error when the store cannot be written.
    void formCloseQuery();
    // Writes unless something was written since the last read (then nothing is owed).
    void formDestroy();

private:
    void read();
    void write();

    const SettingsManager &m_manager;
    MainView &m_view;
    bool m_hasRead = false;
    bool m_writtenSinceRead = false;
};
