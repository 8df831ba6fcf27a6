#include "support/preferences.h"
#include "support/programstate.h"
#include "support/serialworker.h"
#include "support/atomicwrite.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/folderitemextensions.h"
#include "support/privateplace.h"
#include "support/variantconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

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

// A write of single values, done on the worker thread: what it found in
// the store file and what it did.
struct SingleWrite
{
    QString path;
    Dictionary values; // the values to store
    ReadStatus read = ReadStatus::Ok;
    QString readWhy;
    bool written = false;
    QString writeWhy;
    Dictionary fileTable; // the file's table once written
};

SingleWrite writeSingleValues(const QString &path, const Dictionary &values);
void startPendingWrite();

// Single values (window places above all, saved on every move) reach the
// store file on a worker thread, never on the window thread: what comes
// within kCoalesceMs of the first change goes in one write, so a window that
// slides or is dragged is written about once a second, and once more with
// the place where it came to rest. One write at a time, in order.
class DeferredWrites
{
public:
    static constexpr int kCoalesceMs = 1000;

    DeferredWrites();
    // Waits for the write in flight. What is still waiting is written here,
    // as the state ends, unless the file's folder is gone (a test's).
    ~DeferredWrites();
    DeferredWrites(const DeferredWrites &) = delete;
    DeferredWrites &operator=(const DeferredWrites &) = delete;

    // Values waiting for the next write, and the file they go to.
    Dictionary pending;
    QString path;

    // Starts the wait before the next write, unless it runs already or a
    // write is in flight (whose end starts it).
    void schedule();
    void stopWaiting() { m_timer.stop(); }
    bool inFlight() const { return m_inFlight; }
    void start(const QString &file, const Dictionary &values);
    // Waits for the write in flight, if any, and handles its outcome.
    void finishInFlight();
    // Set while a save on the window thread runs: no write starts meanwhile
    // (a message box it shows runs the event loop).
    bool holding = false;

private:
    // The outcome of a write, on the window thread.
    void finished(const SingleWrite &w);

    QTimer m_timer; // the wait before a write
    bool m_inFlight = false;
    bool m_ending = false;
    // Last, so it ends first, with its job.
    SerialWorker m_worker;
};

struct Store
{
    // The deferred writes' thread uses the whole-file writer's hooks.
    Store() { AtomicWrite::prepareForThreads(); }

    Dictionary table;
    QList<KeptEntry> kept;
    QString file;
    bool loaded = false;
    // Whether the table holds what the store file held: false while the
    // file could not be read at start. A save then keeps what the file
    // holds that the table lacks.
    bool tableFromFile = true;
    // What the store file holds, as far as the last read or write tells
    // (onDiskKnown): a value it holds already is not written again.
    Dictionary onDisk;
    bool onDiskKnown = false;
    // Set while the store file does not hold the last table saved, so a
    // revert does not replace the running table with stale contents.
    bool lastWriteFailed = false;
    // Set while the store file cannot be read and stays where it is: nothing
    // is saved over it. Every save looks again, so saving resumes once the
    // file can be read or is gone.
    bool saveBlocked = false;
    bool toldCannotRead = false;
    bool toldCannotWrite = false;
    std::unique_ptr<DeferredWrites> deferred;
};

Store &store()
{
    return ProgramState::current().part<Store>();
}

QString defaultStoreFile()
{
    return PrivatePlace::configTop() + QStringLiteral("/settings.json");
}

// Why the folder of the settings file `path` may not be used: the user's
// own settings folder is this user's alone, or others could have put
// settings there (a service address, a login) for Tallix to take. A file
// named on the command line is the user's choice.
QString placeProblem(const QString &path)
{
    if (path != defaultStoreFile())
        return {};
    return PrivatePlace::problem(PrivatePlace::configTop(), PrivatePlace::configTop());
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
    if (const QString problem = placeProblem(path); !problem.isEmpty()) {
        if (why)
            *why = problem;
        return ReadStatus::Unreadable;
    }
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

bool sameValue(const QVariant &a, const QVariant &b)
{
    return a.typeId() == b.typeId() && a == b;
}

// The file's bytes for the table and the entries kept as they stood.
QByteArray fileBytes(const StoreContents &contents)
{
    QJsonArray entries;
    for (const Dictionary::Entry &e : contents.table.entries())
        entries.append(encode(e));
    for (const KeptEntry &k : contents.kept) {
        if (k.key.isEmpty() || !contents.table.hasKey(k.key))
            entries.append(k.raw);
    }
    return QJsonDocument(entries).toJson(QJsonDocument::Indented);
}

// Writes the store file; false with the reason in `why`. Any thread.
bool writeContents(const QString &path, const StoreContents &contents, QString &why)
{
    // The user's own settings folder is made this user's alone, whatever the
    // umask, and never used when others could write in it.
    if (path == defaultStoreFile()
        && !PrivatePlace::make(PrivatePlace::configTop(), PrivatePlace::configTop(), &why))
        return false;
    const QByteArray bytes = fileBytes(contents);
    // The file holds "WebCode" and other secrets: only its owner may read it.
    // A new file beside the old one, readable by its owner alone from its
    // first byte, takes the old one's name: a link planted in its place is
    // replaced, never written through.
    if (AtomicWrite::writeFile(path, bytes, &why, AtomicWrite::Permissions::OwnerOnly))
        return true;
    // A folder the user cannot write to, holding a settings file they can:
    // the file is rewritten in place rather than not at all, but only a
    // regular file of its own (no link, pipe or second name), and made
    // readable by its owner alone, as a file saved before this rule was not.
    QFile f;
    if (!FolderItemExtensions::openFile(f, path, FolderItemExtensions::Access::Rewrite,
                                        FolderItemExtensions::Links::Refuse, nullptr, true))
        return false;
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        why = f.errorString();
        return false;
    }
    return true;
}

SingleWrite writeSingleValues(const QString &path, const Dictionary &values)
{
    SingleWrite w;
    w.path = path;
    w.values = values;
    // The file is read anew each time: another copy of the program may have
    // saved keys of its own since.
    StoreContents stored;
    w.read = readFile(path, stored, &w.readWhy);
    if (w.read != ReadStatus::Ok)
        return w;
    for (const Dictionary::Entry &e : values.entries()) {
        stored.table.setValue(e.key, e.value);
        dropKept(stored.kept, e.key);
    }
    w.written = writeContents(path, stored, w.writeWhy);
    w.fileTable = stored.table;
    return w;
}

DeferredWrites::DeferredWrites()
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kCoalesceMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] { startPendingWrite(); });
}

DeferredWrites::~DeferredWrites()
{
    m_timer.stop();
    m_ending = true;
    finishInFlight();
    if (pending.isEmpty() || path.isEmpty())
        return;
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
        LogFileUtils::LogAction(QStringLiteral("Settings: not saved; the folder of ") + path + QStringLiteral(" is gone"));
        return;
    }
    finished(writeSingleValues(path, pending));
}

void DeferredWrites::schedule()
{
    if (!m_inFlight && !m_timer.isActive())
        m_timer.start();
}

void DeferredWrites::start(const QString &file, const Dictionary &values)
{
    m_inFlight = true;
    m_worker.postThen([this, file, values]() -> SerialWorker::Then {
        return [this, w = writeSingleValues(file, values)] { finished(w); };
    });
}

void DeferredWrites::finishInFlight()
{
    if (!m_inFlight)
        return;
    m_worker.waitIdle();
    m_worker.deliver();
}

// Says once, until a save succeeds again, that settings cannot be saved.
void tellCannotWrite(const QString &path, const QString &why)
{
    LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + path + QStringLiteral(": ") + why);
    Store &s = store();
    if (s.toldCannotWrite)
        return;
    s.toldCannotWrite = true;
    DialogUtils::MsgBox(QStringLiteral("Tallix cannot save its settings.\n\n") + QDir::toNativeSeparators(path)
                        + QStringLiteral(": ") + why
                        + QStringLiteral("\nUntil it can, settings changed now are kept only until Tallix quits."));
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
// when it is damaged, and otherwise left alone, and nothing is saved until
// it can be read or is gone. Either way the user hears of it, once, since
// their settings are gone from this run (at start) or not kept (later).
void handleUnreadable(const QString &path, ReadStatus status, const QString &why, bool atStart = false)
{
    Store &s = store();
    const QString shown = QDir::toNativeSeparators(path);
    const QString heading = atStart || !s.tableFromFile
                                ? QStringLiteral("Tallix could not read its settings file and uses its default settings.\n\n")
                                : QStringLiteral("Tallix cannot read its settings file.\n\n");
    LogFileUtils::LogAction(QStringLiteral("Settings: cannot read ") + path + QStringLiteral(": ") + why);
    if (status == ReadStatus::Damaged) {
        const QString aside = asideName(path);
        if (QFile::rename(path, aside)) {
            LogFileUtils::LogAction(QStringLiteral("Settings: the unreadable file was kept as ") + aside);
            s.saveBlocked = false;
            DialogUtils::MsgBox(heading + shown + QStringLiteral(": ") + why + QStringLiteral("\nThe file was kept as ")
                                + QDir::toNativeSeparators(aside)
                                + QStringLiteral("; settings you change are saved in a new file."));
            return;
        }
    }
    s.saveBlocked = true;
    if (std::exchange(s.toldCannotRead, true))
        return;
    if (!placeProblem(path).isEmpty()) {
        DialogUtils::MsgBox(heading + why
                            + QStringLiteral(".\nTallix neither reads nor saves settings there until that folder is "
                                             "yours alone; until then, settings you change are kept only until "
                                             "Tallix quits."));
        return;
    }
    DialogUtils::MsgBox(heading + shown + QStringLiteral(": ") + why
                        + QStringLiteral("\nThe file is left as it is, and settings are not saved until Tallix can "
                                         "read it or it is removed; until then, settings you change are kept only "
                                         "until Tallix quits."));
}

// The store file can be saved over again.
void saveResumes()
{
    Store &s = store();
    if (s.saveBlocked)
        LogFileUtils::LogAction(QStringLiteral("Settings: the settings file can be read again; saving resumes"));
    s.saveBlocked = false;
    s.toldCannotRead = false;
}

// The outcome of a write of single values, on the window thread.
void handleSingleWrite(const SingleWrite &w)
{
    Store &s = store();
    if (w.path != s.file)
        return;
    if (w.read != ReadStatus::Ok) {
        s.onDiskKnown = false;
        handleUnreadable(w.path, w.read, w.readWhy);
        // Moved aside: the values go into a new file.
        if (!s.saveBlocked && s.deferred) {
            for (const Dictionary::Entry &e : w.values.entries()) {
                if (!s.deferred->pending.hasKey(e.key))
                    s.deferred->pending.setValue(e.key, e.value);
            }
        }
        return;
    }
    saveResumes();
    if (!w.written) {
        s.onDiskKnown = false;
        tellCannotWrite(w.path, w.writeWhy);
        return;
    }
    s.toldCannotWrite = false;
    s.onDisk = w.fileTable;
    s.onDiskKnown = true;
}

// The values still waiting, less those the file holds already.
Dictionary takePending()
{
    Store &s = store();
    Dictionary values;
    const Dictionary pending = std::exchange(s.deferred->pending, {});
    for (const Dictionary::Entry &e : pending.entries()) {
        if (!s.onDiskKnown || !s.onDisk.hasKey(e.key) || !sameValue(s.onDisk.value(e.key), e.value))
            values.setValue(e.key, e.value);
    }
    return values;
}

void startPendingWrite()
{
    Store &s = store();
    if (!s.deferred || s.deferred->inFlight())
        return;
    if (s.deferred->holding) {
        s.deferred->schedule();
        return;
    }
    const Dictionary values = takePending();
    if (!values.isEmpty())
        s.deferred->start(s.deferred->path, values);
}

void DeferredWrites::finished(const SingleWrite &w)
{
    m_inFlight = false;
    // The store is ending: what went wrong is only logged.
    if (m_ending) {
        if (w.read != ReadStatus::Ok)
            LogFileUtils::LogAction(QStringLiteral("Settings: cannot read ") + w.path + QStringLiteral(": ") + w.readWhy);
        else if (!w.written)
            LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + w.path + QStringLiteral(": ") + w.writeWhy);
        return;
    }
    handleSingleWrite(w);
    if (!pending.isEmpty())
        schedule();
}

DeferredWrites &deferredWrites()
{
    Store &s = store();
    if (!s.deferred)
        s.deferred = std::make_unique<DeferredWrites>();
    return *s.deferred;
}

// Waits for the write in flight and handles its outcome.
void finishDeferredWrite()
{
    Store &s = store();
    if (s.deferred)
        s.deferred->finishInFlight();
}

// Holds back the deferred writes while a save runs on the window thread.
class HoldDeferredWrites
{
public:
    HoldDeferredWrites()
        : m_writes(deferredWrites())
        , m_was(std::exchange(m_writes.holding, true))
    {
        finishDeferredWrite();
    }
    ~HoldDeferredWrites() { m_writes.holding = m_was; }
    HoldDeferredWrites(const HoldDeferredWrites &) = delete;
    HoldDeferredWrites &operator=(const HoldDeferredWrites &) = delete;

private:
    DeferredWrites &m_writes;
    bool m_was;
};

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
            handleUnreadable(storeFile(), status, why, true);
            // Moved aside, the file holds nothing, as the table does; left
            // where it is, it holds what the table lacks.
            s.tableFromFile = !s.saveBlocked;
        }
        s.onDisk = contents.table;
        s.onDiskKnown = s.tableFromFile;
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
    // What the old file is owed reaches it first.
    flush();
    store() = Store();
    store().file = path;
}

bool flush()
{
    Store &s = store();
    if (!s.deferred)
        return true;
    const HoldDeferredWrites hold;
    s.deferred->stopWaiting();
    // A damaged file moved aside gives the values back once, for a new file.
    for (int round = 0; round < 2 && !s.deferred->pending.isEmpty(); ++round) {
        const Dictionary values = takePending();
        if (!values.isEmpty())
            handleSingleWrite(writeSingleValues(s.deferred->path, values));
    }
    return s.deferred->pending.isEmpty() && s.onDiskKnown;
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
    Store &s = store();
    DeferredWrites &writes = deferredWrites();
    if (!writes.pending.hasKey(key) && s.onDiskKnown && s.onDisk.hasKey(key) && sameValue(s.onDisk.value(key), value))
        return;
    writes.path = storeFile();
    writes.pending.setValue(key, value);
    writes.schedule();
}

bool PrefsSave(QString *failure)
{
    Store &s = store();
    Dictionary &t = table();
    // The write in flight ends first; the values still waiting are in the
    // table and go with it.
    const HoldDeferredWrites hold;
    const QString path = storeFile();
    const auto fail = [&](const QString &why) {
        s.lastWriteFailed = true;
        s.onDiskKnown = false;
        if (failure)
            *failure = why;
        return false;
    };
    StoreContents contents{t, s.kept};
    if (s.saveBlocked || !s.tableFromFile) {
        // The file could not be read: it is saved over only once it can be
        // read (or is gone), and keeps what it holds that the table lacks.
        StoreContents found;
        QString why;
        ReadStatus status = readFile(path, found, &why);
        if (status == ReadStatus::Damaged) {
            handleUnreadable(path, status, why);
            if (!s.saveBlocked) {
                found = StoreContents();
                status = ReadStatus::Ok;
            }
        } else if (status == ReadStatus::Unreadable) {
            s.saveBlocked = true;
        }
        if (status != ReadStatus::Ok) {
            LogFileUtils::LogAction(QStringLiteral("Settings: not saved; the settings file cannot be read: ") + why);
            return fail(QStringLiteral("the settings file %1 cannot be read (%2), so Tallix does not save over it")
                            .arg(QDir::toNativeSeparators(path), why));
        }
        saveResumes();
        if (!s.tableFromFile) {
            for (const Dictionary::Entry &e : found.table.entries()) {
                if (!contents.table.hasKey(e.key))
                    contents.table.setValue(e.key, e.value);
            }
            for (const KeptEntry &k : std::as_const(found.kept)) {
                if (k.key.isEmpty() || !contents.table.hasKey(k.key))
                    contents.kept.append(k);
            }
        }
    }
    QString why;
    if (!writeContents(path, contents, why)) {
        if (failure)
            LogFileUtils::LogAction(QStringLiteral("Settings: cannot write ") + path + QStringLiteral(": ") + why);
        else
            tellCannotWrite(path, why);
        return fail(QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
    }
    s.lastWriteFailed = false;
    s.toldCannotWrite = false;
    s.tableFromFile = true;
    s.onDisk = contents.table;
    s.onDiskKnown = true;
    if (s.deferred)
        s.deferred->pending.clear();
    return true;
}

void PrefsRevert()
{
    Store &s = store();
    Dictionary &t = table();
    flush();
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
    s.onDisk = stored.table;
    s.onDiskKnown = true;
}

Dictionary &PrefsDictionary()
{
    return table();
}

bool PrefsKeptAsStored(const QString &key)
{
    const Dictionary &t = table();
    if (key.isEmpty() || t.hasKey(key))
        return false;
    const QList<KeptEntry> &kept = store().kept;
    return std::any_of(kept.begin(), kept.end(), [&key](const KeptEntry &k) { return sameKey(k.key, key); });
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
