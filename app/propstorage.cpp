#include "propstorage.h"

#include "error.h"
#include "filehistory.h"
#include "onscreen.h"

#include <QComboBox>
#include <QDir>
#include <QSignalBlocker>
#include <QWidget>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Geometry in Qt is in device-independent pixels, which are the design's 96 per inch on every
// screen; the stored pixels per inch therefore always say 96.
constexpr int designPixelsPerInch = 96;

std::optional<int> readInt(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// Window coordinates beyond 16 bits are not a place or size any screen has: such a value was
// not written by us, and applying it would put the window out of reach.
constexpr int coordinateLimit = 32767;

std::optional<int> readSize(const QSettings &settings, const QString &key)
{
    const std::optional<int> size = readInt(settings, key);
    if (size && *size > 0 && *size <= coordinateLimit)
        return size;
    return std::nullopt;
}

std::optional<int> readPosition(const QSettings &settings, const QString &key)
{
    const std::optional<int> position = readInt(settings, key);
    if (position && *position >= -coordinateLimit && *position <= coordinateLimit)
        return position;
    return std::nullopt;
}

// A list of strings. Text-based stores hand a one-entry list back as a plain string.
std::optional<QStringList> readStringList(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        return QStringList{ value.toString() };
    case QMetaType::QVariantList: {
        QStringList list;
        for (const QVariant &entry : value.toList()) {
            if (entry.typeId() != QMetaType::QString)
                return std::nullopt;
            list.append(entry.toString());
        }
        return list;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

RegPropStorageMan::RegPropStorageMan(Factory factory) : m_factory(std::move(factory)) { }

std::unique_ptr<QSettings> RegPropStorageMan::nativeSettings()
{
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                Organization, Application);
    // Only the user's own key: not the machine's, nor defaults shared by the organisation.
    settings->setFallbacksEnabled(false);
    return settings;
}

PropStorage::PropStorage(const RegPropStorageMan &manager, QWidget *form, QComboBox *field)
    : m_manager(manager), m_form(form), m_field(field)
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
    const std::unique_ptr<QSettings> settings = m_manager.open();
    settings->beginGroup(Section);
    const std::optional<int> height = readSize(*settings, u"Height"_s);
    const std::optional<int> left = readPosition(*settings, u"Left"_s);
    const std::optional<int> top = readPosition(*settings, u"Top"_s);
    const std::optional<int> width = readSize(*settings, u"Width"_s);
    const std::optional<QStringList> items = readStringList(*settings, u"cbFile.Items"_s);
    const QVariant text = settings->value(u"cbFile.Text"_s);

    const QSize size(width.value_or(m_form->width()), height.value_or(m_form->height()));
    // The designed place is not used: without both coordinates the system places the window.
    // A place on a screen since unplugged would leave the window out of reach.
    if (left && top)
        m_form->setGeometry(reachablePlace(m_form, QRect(QPoint(*left, *top), size)));
    else
        m_form->resize(size);
    if (items) {
        // A longer list than the field holds keeps its most recently added entries.
        setComboItems(m_field,
                      items->mid(qMax<qsizetype>(0, items->size() - FileHistory::DropDownCount)));
    }
    if (text.typeId() == QMetaType::QString)
        m_field->setEditText(text.toString());

    m_hasRead = true;
    m_writtenSinceRead = false;
}

void PropStorage::write()
{
    const std::unique_ptr<QSettings> settings = m_manager.open();
    settings->beginGroup(Section);
    // The place and size are those of the area inside the frame: on some platforms the frame
    // is unknown until the window is on screen, so only these can be given back exactly.
    const QRect client = m_form->geometry();
    settings->setValue(u"Height"_s, client.height());
    settings->setValue(u"Left"_s, client.x());
    settings->setValue(u"PixelsPerInch"_s, designPixelsPerInch);
    settings->setValue(u"Top"_s, client.y());
    settings->setValue(u"Width"_s, client.width());
    settings->setValue(u"cbFile.Items"_s, comboItems(m_field));
    settings->setValue(u"cbFile.Text"_s, m_field->currentText());
    settings->endGroup();
    settings->sync();
    // A failed attempt counts too: destruction must not repeat the same error.
    m_writtenSinceRead = true;
    if (settings->status() != QSettings::NoError) {
        throw Error(u"Cannot save the window settings to \"%1\""_s
                            .arg(QDir::toNativeSeparators(settings->fileName()))
                            .toStdString());
    }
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
    const QString text = combo->currentText();
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(-1);
    combo->setEditText(text);
}
