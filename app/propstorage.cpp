/*
 * Stores the window's settings through QSettings and moves lists in and out of a combo box.
 * RegPropStorageMan keeps a factory; open() calls it and hands the QSettings to a store bound to
 * one section. Reads give nothing when a value is missing or of the wrong kind, and writes are
 * confirmed by commit().
 */
#include "app/propstorage.h"

#include "app/textconvert.h"

#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>

namespace {

// One section of a QSettings, as the window's behaviour reads and writes it.
class QtSettingsStore final : public SettingsStore
{
public:
    QtSettingsStore(std::unique_ptr<QSettings> settings, std::u16string_view section)
        : m_settings(std::move(settings))
    {
        // The group stays open as long as the store lives, so the names in the methods below are
        // relative to the section.
        m_settings->beginGroup(toQString(section));
    }

    std::optional<std::int64_t> readInteger(std::u16string_view name) const override
    {
        const QVariant value = m_settings->value(toQString(name));
        if (!value.isValid())
            return std::nullopt;
        // The conversion also accepts digits held as text: "12" reads as 12, while "abc" clears ok
        // and gives nothing.
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(number) : std::nullopt;
    }

    std::optional<std::u16string> readText(std::u16string_view name) const override
    {
        const QVariant value = m_settings->value(toQString(name));
        // The type is checked first because toString() would also turn a number into text.
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return toU16(value.toString());
    }

    // Text-based stores hand a one-entry list back as a plain string.
    std::optional<std::vector<std::u16string>> readTextList(std::u16string_view name) const override
    {
        const QVariant value = m_settings->value(toQString(name));
        switch (value.typeId()) {
        case QMetaType::QStringList:
            return toU16List(value.toStringList());
        case QMetaType::QString:
            return std::vector<std::u16string>{ toU16(value.toString()) };
        case QMetaType::QVariantList: {
            std::vector<std::u16string> list;
            for (const QVariant &entry : value.toList()) {
                // One entry that is not text rejects the whole list, so a caller never gets part
                // of it.
                if (entry.typeId() != QMetaType::QString)
                    return std::nullopt;
                list.push_back(toU16(entry.toString()));
            }
            return list;
        }
        default:
            return std::nullopt;
        }
    }

    void writeInteger(std::u16string_view name, std::int64_t value) override
    {
        m_settings->setValue(toQString(name), qlonglong(value));
    }
    void writeText(std::u16string_view name, std::u16string_view text) override
    {
        m_settings->setValue(toQString(name), toQString(text));
    }
    void writeTextList(std::u16string_view name, const std::vector<std::u16string> &texts) override
    {
        m_settings->setValue(toQString(name), toQStringList(texts));
    }

    bool commit() override
    {
        // setValue() may leave a change in memory; sync() writes it out, so the status is asked
        // for afterwards.
        m_settings->sync();
        return m_settings->status() == QSettings::NoError;
    }

    std::u16string place() const override
    {
        return toU16(QDir::toNativeSeparators(m_settings->fileName()));
    }

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace

RegPropStorageMan::RegPropStorageMan(Factory factory) : m_factory(std::move(factory)) { }

std::unique_ptr<SettingsStore> RegPropStorageMan::open(std::u16string_view section) const
{
    // The factory must not return null, as the store's constructor uses the settings at once. The
    // store owns them from here on.
    return std::make_unique<QtSettingsStore>(m_factory(), section);
}

std::unique_ptr<QSettings> RegPropStorageMan::nativeSettings()
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                toQString(Organization), toQString(Application));
    // Only the user's own key: not the machine's, nor defaults shared by the organisation.
    settings->setFallbacksEnabled(false);
    return settings;
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

void setComboItems(QComboBox *combo, const QStringList &items)
{
    // Taken before clear(), which empties the edit field as well.
    const QString text = combo->currentText();
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    // Adding items to an empty combo box selects the first: with "b" typed and the list "a", the
    // field would now show "a". Deselecting empties the field, so the typed text goes back last.
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}
