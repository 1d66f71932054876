#pragma once

#include "window/settings.h"

#include <string>

// The remembered settings in the registry, under HKEY_CURRENT_USER\<root>\<section> (the
// window's `regMain`). Integers are REG_DWORD, texts REG_SZ and lists REG_MULTI_SZ; a value of
// another type or size reads as missing.
class RegistrySettings final : public SettingsManager
{
public:
    // The program's own key: Software\Brenmoor\Kelvane. Tests name a key of their own.
    explicit RegistrySettings(std::wstring root = defaultRoot());

    std::unique_ptr<SettingsStore> open(std::u16string_view section) const override;

    static std::wstring defaultRoot();

private:
    std::wstring m_root;
};
