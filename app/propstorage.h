#pragma once

#include "window/settings.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;

// Where the Qt window's remembered settings live (the window's `regMain`). By default the
// current user's native settings of Organization and Application: on Windows the registry key
// HKEY_CURRENT_USER\Software\Brenmoor\Kelvane, elsewhere Brenmoor/Kelvane.conf in the user's
// configuration folder. Tests hand in a factory that opens a temporary file instead.
class RegPropStorageMan final : public SettingsManager
{
public:
    using Factory = std::function<std::unique_ptr<QSettings>()>;

    explicit RegPropStorageMan(Factory factory = &nativeSettings);

    std::unique_ptr<SettingsStore> open(std::u16string_view section) const override;

    static std::unique_ptr<QSettings> nativeSettings();

private:
    Factory m_factory;
};

// The entries of a combo box's list, and the list replaced without touching the edit text.
QStringList comboItems(const QComboBox *combo);
void setComboItems(QComboBox *combo, const QStringList &items);
