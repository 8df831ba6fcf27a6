#include "support/preferences.h"
#include "support/programstate.h"
#include "support/atomicwrite.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/folderitemextensions.h"
#include "support/variantconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <limits>
#include <optional>

namespace Preferences {
namespace {

// What a read of the store file found.
enum class ReadStatus {
    Ok,         // read (a missing file is an empty table)
    Unreadable, // exists but cannot be opened
    Damaged,    // opened, but not a list of settings
};

// An entry the file holds but the table cannot take as it stands: a value
// that does not fit its declared type, or an item that is no entry at all.
// It is written back unchanged until something sets its key.
struct KeptEntry
{
    QString key; // empty for an item without a key
    QJsonValue raw;
};

struct StoreContents
{
    Dictionary table;
    QList<KeptEntry> kept;
};

struct Store
{
    Dictionary table;
    QList<KeptEntry> kept;
    QString file;
    bool loaded = false;
    // Set while the store file does not hold the last table saved, so a
    // revert does not replace the running table with stale contents.
    bool lastWriteFailed = false;
    // Set when the store file could not be read and had to stay where it
    // is: nothing is saved over it for the rest of the run.
    bool saveBlocked = false;
    bool toldCannotWrite = false;
};

Store &store()
{
    return ProgramState::current().part<Store>();
}

QString defaultStoreFile()
{
    return FolderItemExtensions::xdgHome("XDG_CONFIG_HOME", QStringLiteral(".config"))
        + QStringLiteral("/Tallix/settings.json");
}

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void dropKept(QList<KeptEntry> &kept, const QString &key)
{
    kept.removeIf([&key](const KeptEntry &k) { return !k.key.isEmpty() && sameKey(k.key, key); });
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

QVariant intValue(qint64 n)
{
    if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
        return qint32(n);
    return qlonglong(n);
}

// The stored value as its declared type, when it converts without losing
// anything: "1.5" stored as a real is 1.5 and "True" stored as a Boolean is
// true, but "01:30" stored as an integer is nothing.
std::optional<QVariant> decode(const QJsonObject &o)
{
    const QString type = o.value(QStringLiteral("type")).toString();
    const QJsonValue v = o.value(QStringLiteral("value"));
    if (type == QLatin1String("null"))
        return QVariant();
    if (type == QLatin1String("bool")) {
        if (v.isBool())
            return v.toBool();
        if (v.isString()) {
            const QString t = v.toString().trimmed();
            if (sameKey(t, QStringLiteral("True")))
                return true;
            if (sameKey(t, QStringLiteral("False")))
                return false;
        }
        if (v.isDouble() && (v.toDouble() == 0 || v.toDouble() == 1))
            return v.toDouble() == 1;
        return std::nullopt;
    }
    if (type == QLatin1String("int")) {
        if (v.isDouble()) {
            const double d = v.toDouble();
            // Integers beyond 2^53 lose digits as JSON numbers; they are
            // written as such only by another program.
            if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
                return intValue(qint64(d));
            return std::nullopt;
        }
        if (v.isString()) {
            bool ok = false;
            const qint64 n = v.toString().toLongLong(&ok);
            if (ok)
                return intValue(n);
        }
        return std::nullopt;
    }
    if (type == QLatin1String("double")) {
        if (v.isDouble())
            return v.toDouble();
        if (v.isString()) {
            bool ok = false;
            const double d = QLocale::c().toDouble(v.toString(), &ok);
            if (ok && std::isfinite(d))
                return d;
        }
        return std::nullopt;
    }
    if (type == QLatin1String("text") || type.isEmpty()) {
        if (v.isString())
            return v.toString();
        if (v.isDouble())
            return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        if (v.isBool())
            return VariantConv::toText(v.toBool());
        return std::nullopt;
    }
    return std::nullopt;
}

// The value as it stands in the file, for the action log.
QString describe(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return u'"' + v.toString() + u'"';
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("no value");
}

// Reads the store file. A missing file is an empty table.
ReadStatus readFile(const QString &path, StoreContents &into, QString *why = nullptr, bool logEntries = false)
{
    into = StoreContents();
    if (!QFileInfo::exists(path))
        return ReadStatus::Ok;
    // Opened so that a pipe or device in its place cannot hang the start.
    QFile f;
    if (!FolderItemExtensions::openFile(f, path, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::Follow, why))
        return ReadStatus::Unreadable;
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isArray()) {
        if (why)
            *why = err.error != QJsonParseError::NoError ? err.errorString() : QStringLiteral("not a list of settings");
        return ReadStatus::Damaged;
    }
    const QJsonArray entries = doc.array();
    for (const QJsonValue &item : entries) {
        const QJsonObject o = item.toObject();
        const QString key = o.value(QStringLiteral("key")).toString();
        const std::optional<QVariant> value = item.isObject() && !key.isEmpty() ? decode(o) : std::nullopt;
        if (value) {
            into.table.setValue(key, *value);
            dropKept(into.kept, key);
            continue;
        }
        into.kept.append({key, item});
        if (into.table.hasKey(key))
            into.table.remove(key);
        if (!logEntries)
            continue;
        if (key.isEmpty()) {
            LogFileUtils::LogAction(QStringLiteral("Settings: kept an item that is no setting: ") + describe(item));
        } else {
            LogFileUtils::LogAction(QStringLiteral("Settings: \"%1\" holds %2, which is not of its type \"%3\"; "
                                                   "readers use their defaults until it is set")
                                        .arg(key, describe(o.value(QStringLiteral("value"))),
                                             o.value(QStringLiteral("type")).toString()));
        }
    }
    return ReadStatus::Ok;
}

// Says once per run that settings cannot be saved.
void tellCannotWrite(const QString &path, const QString &why)
{
    LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + path + QStringLiteral(": ") + why);
    Store &s = store();
    if (s.toldCannotWrite)
        return;
    s.toldCannotWrite = true;
    DialogUtils::MsgBox(QStringLiteral("Tallix cannot save its settings.\n\n") + QDir::toNativeSeparators(path)
                        + QStringLiteral(": ") + why
                        + QStringLiteral("\nSettings changed now are kept only until Tallix quits."));
}

// Writes the store file. On failure the user is told once per run, unless
// the caller asked for the reason (`why`) to report it itself.
bool writeFile(const QString &path, const StoreContents &contents, QString *why = nullptr)
{
    const auto fail = [&path, why](const QString &reason) {
        if (why) {
            *why = reason;
            LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + path + QStringLiteral(": ") + reason);
        } else {
            tellCannotWrite(path, reason);
        }
        return false;
    };
    QJsonArray entries;
    for (const Dictionary::Entry &e : contents.table.entries())
        entries.append(encode(e));
    for (const KeptEntry &k : contents.kept) {
        if (k.key.isEmpty() || !contents.table.hasKey(k.key))
            entries.append(k.raw);
    }
    const QByteArray bytes = QJsonDocument(entries).toJson(QJsonDocument::Indented);
    // The file holds "WebCode" and other secrets: only its owner may read it.
    // A new file beside the old one, readable by its owner alone from its
    // first byte, takes the old one's name: a link planted in its place is
    // replaced, never written through.
    QString reason;
    if (AtomicWrite::writeFile(path, bytes, &reason, AtomicWrite::Permissions::OwnerOnly))
        return true;
    // A folder the user cannot write to, holding a settings file they can:
    // the file is rewritten in place rather than not at all, but only a
    // regular file of its own (no link, pipe or second name), and made
    // readable by its owner alone, as a file saved before this rule was not.
    QFile f;
    if (!FolderItemExtensions::openFile(f, path, FolderItemExtensions::Access::Rewrite,
                                        FolderItemExtensions::Links::Refuse, nullptr, true))
        return fail(reason);
    if (f.write(bytes) != bytes.size() || !f.flush())
        return fail(f.errorString());
    return true;
}

// The first free name beside `path` for a damaged copy.
QString asideName(const QString &path)
{
    QString candidate = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = path + QStringLiteral(".damaged-") + QString::number(n);
    return candidate;
}

// A store file that could not be read is never saved over: it is moved aside
// when it is damaged, and otherwise left alone with saving switched off for
// the run. Either way the user hears of it, since their settings are gone
// from this run.
void handleUnreadable(const QString &path, ReadStatus status, const QString &why)
{
    Store &s = store();
    const QString shown = QDir::toNativeSeparators(path);
    const QString heading = QStringLiteral("Tallix could not read its settings file and uses its default settings.\n\n");
    LogFileUtils::LogAction(QStringLiteral("Settings: cannot read ") + path + QStringLiteral(": ") + why);
    if (status == ReadStatus::Damaged) {
        const QString aside = asideName(path);
        if (QFile::rename(path, aside)) {
            LogFileUtils::LogAction(QStringLiteral("Settings: the unreadable file was kept as ") + aside);
            DialogUtils::MsgBox(heading + shown + QStringLiteral(": ") + why + QStringLiteral("\nThe file was kept as ")
                                + QDir::toNativeSeparators(aside)
                                + QStringLiteral("; settings you change are saved in a new file."));
            return;
        }
    }
    s.saveBlocked = true;
    DialogUtils::MsgBox(heading + shown + QStringLiteral(": ") + why
                        + QStringLiteral("\nThe file is left as it is, and settings are not saved until Tallix "
                                         "is started again."));
}

// Reads the store for a save. False when the save must not go ahead.
bool readForSave(const QString &path, StoreContents &into)
{
    Store &s = store();
    if (s.saveBlocked) {
        LogFileUtils::LogAction(QStringLiteral("Settings: not saved; the settings file could not be read"));
        return false;
    }
    QString why;
    const ReadStatus status = readFile(path, into, &why);
    if (status == ReadStatus::Ok)
        return true;
    handleUnreadable(path, status, why);
    return !s.saveBlocked;
}

Dictionary &table()
{
    Store &s = store();
    if (!s.loaded) {
        s.loaded = true;
        StoreContents contents;
        QString why;
        const ReadStatus status = readFile(storeFile(), contents, &why, true);
        if (status == ReadStatus::Ok) {
            s.table = contents.table;
            s.kept = contents.kept;
        } else {
            handleUnreadable(storeFile(), status, why);
        }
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
    store() = Store();
    store().file = path;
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
    dropKept(store().kept, key);
}

void PrefsSaveSingleValue(const QString &key, const QVariant &value)
{
    PrefsSetValue(key, value);
    StoreContents stored;
    if (!readForSave(storeFile(), stored))
        return;
    stored.table.setValue(key, value);
    dropKept(stored.kept, key);
    writeFile(storeFile(), stored);
}

bool PrefsSave(QString *failure)
{
    Store &s = store();
    Dictionary &t = table();
    if (s.saveBlocked) {
        LogFileUtils::LogAction(QStringLiteral("Settings: not saved; the settings file could not be read"));
        if (failure)
            *failure = QStringLiteral("the settings file %1 could not be read when Tallix started, so Tallix does "
                                      "not save over it")
                           .arg(QDir::toNativeSeparators(storeFile()));
        s.lastWriteFailed = true;
        return false;
    }
    s.lastWriteFailed = !writeFile(storeFile(), {t, s.kept}, failure);
    if (s.lastWriteFailed && failure)
        *failure = QDir::toNativeSeparators(storeFile()) + QStringLiteral(": ") + *failure;
    return !s.lastWriteFailed;
}

void PrefsRevert()
{
    Store &s = store();
    Dictionary &t = table();
    if (s.lastWriteFailed) {
        LogFileUtils::LogAction(QStringLiteral("Settings: last save failed, keeping the running settings"));
        return;
    }
    StoreContents stored;
    // An unreadable store would otherwise wipe every setting in use.
    if (readFile(storeFile(), stored) != ReadStatus::Ok) {
        LogFileUtils::LogAction(QStringLiteral("Settings: cannot read the settings file back; keeping the running settings"));
        return;
    }
    t = stored.table;
    s.kept = stored.kept;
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
