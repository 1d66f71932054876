#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QWidget;

// Where the window's remembered settings live (the window's `regMain`). By default the current
// user's native settings of Organization and Application: on Windows the registry key
// HKEY_CURRENT_USER\Software\Brenmoor\Kelvane, elsewhere Brenmoor/Kelvane.conf in the user's
// configuration folder. Tests hand in a factory that opens a temporary file instead.
class RegPropStorageMan
{
public:
    using Factory = std::function<std::unique_ptr<QSettings>()>;

    // The one definition of the settings' place; main names the application after it too.
    static inline const QString Organization = QStringLiteral("Brenmoor");
    static inline const QString Application = QStringLiteral("Kelvane");

    explicit RegPropStorageMan(Factory factory = &nativeSettings);

    std::unique_ptr<QSettings> open() const { return m_factory(); }

    static std::unique_ptr<QSettings> nativeSettings();

private:
    Factory m_factory;
};

// Which of the window's properties are remembered, and when (the window's `propMain`): read
// back each time the window is shown, written when a close request goes ahead, and written at
// destruction when nothing was written since the last read.
class PropStorage
{
public:
    // The stored properties, read and written in this order: Height, Left, PixelsPerInch, Top,
    // Width, cbFile.Items, cbFile.Text.
    static inline const QString Section = QStringLiteral("Main.Form");

    PropStorage(const RegPropStorageMan &manager, QWidget *form, QComboBox *field);

    // Applies every readable stored value; one that is missing or unreadable leaves the
    // window's current value. Reading errors are not reported.
    void formShow();
    // Writes every stored property. Throws Error when the store cannot be written.
    void formCloseQuery();
    // Writes unless something was written since the last read (then nothing is owed).
    void formDestroy();

private:
    void read();
    void write();

    const RegPropStorageMan &m_manager;
    QWidget *m_form;
    QComboBox *m_field;
    bool m_hasRead = false;
    bool m_writtenSinceRead = false;
};

// The entries of a combo box's list, and the list replaced without touching the edit text.
QStringList comboItems(const QComboBox *combo);
void setComboItems(QComboBox *combo, const QStringList &items);
