#include "support/preferences.h"
#include "support/logfileutils.h"
#include "support/folderitemextensions.h"
#include "support/variantconv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <limits>

namespace Preferences {
namespace {

struct Store
{
    Dictionary table;
    QString file;
    bool loaded = false;
    // Set while the store file does not hold the last table saved, so a
    // revert does not replace the running table with stale contents.
    bool lastWriteFailed = false;
};

Store &store()
{
    static Store s;
    return s;
}

QString defaultStoreFile()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return base + QStringLiteral("/Tallix/settings.json");
}

// Each entry keeps its type so a value reads back as it was written.
QJsonObject encode(const Dictionary::Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("key"), e.key);
    switch (e.value.typeId()) {
    case QMetaType::Bool:
        o.insert(QStringLiteral("type"), QStringLiteral("bool"));
        o.insert(QStringLiteral("value"), e.value.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        o.insert(QStringLiteral("type"), QStringLiteral("int"));
        o.insert(QStringLiteral("value"), e.value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        o.insert(QStringLiteral("type"), QStringLiteral("double"));
        o.insert(QStringLiteral("value"), e.value.toDouble());
        break;
    case QMetaType::UnknownType:
        o.insert(QStringLiteral("type"), QStringLiteral("null"));
        break;
    default:
        o.insert(QStringLiteral("type"), QStringLiteral("text"));
        o.insert(QStringLiteral("value"), VariantConv::toText(e.value));
        break;
    }
    return o;
}

QVariant decode(const QJsonObject &o)
{
    const QString type = o.value(QStringLiteral("type")).toString();
    const QJsonValue v = o.value(QStringLiteral("value"));
    if (type == QLatin1String("bool"))
        return v.toBool();
    if (type == QLatin1String("int")) {
        const qint64 n = v.toInteger();
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return qint32(n);
        return qlonglong(n);
    }
    if (type == QLatin1String("double"))
        return v.toDouble();
    if (type == QLatin1String("null"))
        return {};
    return v.toString();
}

// Reads the store file into `into`. A missing file is an empty table; an
// unreadable or malformed one is logged and also read as empty.
bool readFile(const QString &path, Dictionary &into)
{
    into.clear();
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly)) {
        LogFileUtils::LogAction(QStringLiteral("Settings: cannot read ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        LogFileUtils::LogAction(QStringLiteral("Settings: ignoring malformed file ") + path);
        return false;
    }
    const QJsonArray entries = doc.array();
    for (const QJsonValue &item : entries) {
        const QJsonObject o = item.toObject();
        const QString key = o.value(QStringLiteral("key")).toString();
        if (!key.isEmpty())
            into.setValue(key, decode(o));
    }
    return true;
}

bool writeFile(const QString &path, const Dictionary &table)
{
    QJsonArray entries;
    for (const Dictionary::Entry &e : table.entries())
        entries.append(encode(e));
    FolderItemExtensions::createParent(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    f.write(QJsonDocument(entries).toJson(QJsonDocument::Indented));
    if (!f.commit()) {
        LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + path + QStringLiteral(": ") + f.errorString());
        return false;
    }
    return true;
}

Dictionary &table()
{
    Store &s = store();
    if (!s.loaded) {
        s.loaded = true;
        readFile(storeFile(), s.table);
    }
    return s.table;
}

} // namespace

QString storeFile()
{
    Store &s = store();
    if (s.file.isEmpty())
        s.file = defaultStoreFile();
    return s.file;
}

void setStoreFile(const QString &path)
{
    Store &s = store();
    s.file = path;
    s.table.clear();
    s.loaded = false;
    s.lastWriteFailed = false;
}

QVariant PrefsValue(const QString &key, const QVariant &fallback)
{
    return table().value(key, fallback);
}

QString PrefsString(const QString &key)
{
    return VariantConv::toText(table().value(key));
}

void PrefsSetValue(const QString &key, const QVariant &value)
{
    table().setValue(key, value);
}

void PrefsSaveSingleValue(const QString &key, const QVariant &value)
{
    table().setValue(key, value);
    Dictionary stored;
    readFile(storeFile(), stored);
    stored.setValue(key, value);
    writeFile(storeFile(), stored);
}

void PrefsSave()
{
    store().lastWriteFailed = !writeFile(storeFile(), table());
}

void PrefsRevert()
{
    Dictionary &t = table();
    if (store().lastWriteFailed) {
        LogFileUtils::LogAction(QStringLiteral("Settings: last save failed, keeping the running settings"));
        return;
    }
    Dictionary stored;
    // An unreadable store would otherwise wipe every setting in use.
    if (!readFile(storeFile(), stored))
        return;
    t = stored;
}

Dictionary &PrefsDictionary()
{
    return table();
}

QString PrefsText(const QString &key, const QString &fallback)
{
    return VariantConv::toText(PrefsValue(key, fallback));
}

qint32 PrefsInt(const QString &key, qint32 fallback)
{
    return VariantConv::toInt32(PrefsValue(key, fallback));
}

double PrefsDouble(const QString &key, double fallback)
{
    return VariantConv::toDouble(PrefsValue(key, fallback));
}

bool PrefsBool(const QString &key, bool fallback)
{
    return VariantConv::toBool(PrefsValue(key, fallback));
}

} // namespace Preferences
