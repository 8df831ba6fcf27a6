/*
 * Turns each call a script makes on its event's context into a call on the program's parts:
 * properties, settings and tables, Sandbox files and the debug log, votes, keys, messages, shell
 * commands and web requests. Values from a script pass through keptValue before they are stored,
 * and values going back pass through scriptValue, so a date reaches a script as text. A table
 * named "Settings" in any letter case goes to the preferences instead of the script tables. Calls
 * that show a dialog, run other code or wait on a process or the network hold a
 * ScriptEngine::Waiting for as long as they last. Errors a script should hear of are thrown into
 * its engine, and the call then returns an empty value.
 */
#include "scripting/scriptcontext.h"

#include "voting/votedispatcher.h"
#include "scripting/httprequest.h"
#include "scripting/sandbox.h"
#include "scripting/scriptengine.h"
#include "scripting/scripttables.h"
#include "scripting/shellcommands.h"
#include "support/csv.h"
#include "support/keyposting.h"
#include "support/dialogutils.h"
#include "support/folderitemextensions.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/variantconv.h"
#include "support/zizozevchecksum.h"

#include <QDateTime>
#include <QJSEngine>
#include <QRegularExpression>
#include <QUrl>

namespace {

// A value a script hands over, as the program keeps values: texts, numbers
// and Booleans as they are, null and undefined as none, anything else (an
// array, an object) as its text.
QVariant keptValue(const QVariant &v)
{
    // An invalid variant (UnknownType) and Nullptr both become none; a list or map, such as a
    // script's array, falls to the default branch and is stored as its text.
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return {};
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v;
    default:
        return VariantConv::toText(v);
    }
}

// A value on its way to a script: a date as its "YYYY-MM-DD HH:MM:SS" text,
// as the tables write it.
QVariant scriptValue(const QVariant &v)
{
    // Only QDateTime is changed; every other type, including none, goes back as it is.
    if (v.typeId() == QMetaType::QDateTime)
        return VariantConv::toText(v);
    return v;
}

QString tabbed(const Dictionary &table)
{
    // Every "\r\n" that ends a CSV row becomes a TAB, so a whole table comes back to a script as
    // one line.
    return CSV::CSVString(table).replace(QStringLiteral("\r\n"), QStringLiteral("\t"));
}

bool isSettings(const QString &table)
{
    // "settings", "SETTINGS" and "Settings" all match.
    return table.compare(QLatin1String("Settings"), Qt::CaseInsensitive) == 0;
}

} // namespace

ScriptContext *ScriptContext::instance(const QString &eventName)
{
    return ScriptEngine::context(eventName);
}

ScriptContext::ScriptContext() = default;

void ScriptContext::setProps(const Dictionary *props)
{
    // Keys already present are overwritten and the others are kept, so properties accumulate over
    // the triggers.
    if (!props)
        return;
    for (const Dictionary::Entry &e : props->entries())
        scriptProps.setValue(e.key, e.value);
}

QString ScriptContext::propertyText(const QString &key) const
{
    // A missing key gives an empty text because the fallback is an empty QString.
    return VariantConv::toText(scriptProps.value(key, QString()));
}

QString ScriptContext::sessionID() const
{
    return propertyText(QStringLiteral("sessionID"));
}

QString ScriptContext::scriptName() const
{
    return propertyText(QStringLiteral("scriptName"));
}

QString ScriptContext::scriptPropsString() const
{
    return tabbed(scriptProps);
}

void ScriptContext::setProps(const QVariantMap &props)
{
    // Unlike the Dictionary overload, every value passes through keptValue, so a script's null or
    // undefined is stored as none.
    for (auto it = props.cbegin(); it != props.cend(); ++it)
        scriptProps.setValue(it.key(), keptValue(it.value()));
}

QString ScriptContext::receivedVote() const
{
    return propertyText(QStringLiteral("receivedVote"));
}

QString ScriptContext::votingRemote() const
{
    return propertyText(QStringLiteral("votingRemote"));
}

QString ScriptContext::questionID() const
{
    return propertyText(QStringLiteral("questionID"));
}

QVariant ScriptContext::settingsValue(const QString &key, const QVariant &fallback) const
{
    // The fallback is kept the same way a stored value is, so a default and a written value look
    // alike to the script.
    return scriptValue(Preferences::PrefsValue(key, keptValue(fallback)));
}

void ScriptContext::setSettingsValue(const QString &key, const QVariant &value)
{
    Preferences::PrefsSetValue(key, keptValue(value));
}

QString ScriptContext::instructorRemote() const
{
    return VariantConv::toText(Preferences::PrefsValue(QStringLiteral("InstructorRemote"), QString()));
}

QString ScriptContext::courseName() const
{
    return VariantConv::toText(settingsValue(QStringLiteral("courseName"), QString()));
}

QVariant ScriptContext::tableValue(const QString &table, const QString &key) const
{
    return tableValue(table, key, QString());
}

QVariant ScriptContext::tableValue(const QString &table, const QString &key, const QVariant &fallback) const
{
    if (isSettings(table))
        return settingsValue(key, fallback);
    // The fallback is used only when the key is missing from the table; a date found there still
    // goes back as text.
    return scriptValue(ScriptTables::table(table).value(key, keptValue(fallback)));
}

void ScriptContext::setTableValue(const QString &table, const QString &key, const QVariant &value)
{
    if (isSettings(table))
        setSettingsValue(key, value);
    else
        ScriptTables::table(table).setValue(key, keptValue(value));
}

void ScriptContext::saveTable(const QString &table)
{
    ScriptTables::saveTable(table);
}

void ScriptContext::revertTableData(const QString &table)
{
    ScriptTables::revertTableData(table);
}

QString ScriptContext::tableString(const QString &table) const
{
    return tabbed(ScriptTables::table(table));
}

QVariant ScriptContext::env(const QString &key, const QStringList &extra) const
{
    const QVariant value = tableValue(ScriptTables::EnvironmentName, key);
    // With no texts given, the value is returned as stored, not turned into text.
    if (extra.isEmpty())
        return value;
    QString text = VariantConv::toText(value);
    // References are replaced in order, @1 first, so "@2" inside the text given for @1 is itself
    // replaced on the next pass.
    for (qsizetype i = 0; i < extra.size(); ++i) {
        const QString reference = QLatin1Char('@') + QString::number(i + 1);
        const qsizetype count = text.count(reference);
        // The new length is computed before replacing, so an oversized text is never built.
        // Example: "a@1b" with "xyz" gives 4 + 1*(3-2) = 5 characters, then "axyzb". A shorter
        // replacement makes the product negative and always passes.
        if (count > 0 && text.size() + count * (extra.at(i).size() - reference.size()) > MaxEnvLength) {
            ScriptEngine::engine().throwError(QJSValue::RangeError,
                                              QStringLiteral("env: \"%1\" with the texts given would be longer than "
                                                             "%2 characters")
                                                  .arg(key)
                                                  .arg(MaxEnvLength));
            return {};
        }
        text.replace(reference, extra.at(i));
    }
    return text;
}

void ScriptContext::setEnv(const QString &key, const QVariant &value)
{
    // The environment holds passwords and tokens as often as paths: the log
    // says which entry changed, never to what.
    DebugLog(key + QStringLiteral("=***"));
    // Settings and other table names are excluded here: the key always goes into the environment
    // table.
    setTableValue(ScriptTables::EnvironmentName, key, value);
}

void ScriptContext::saveEnv()
{
    saveTable(ScriptTables::EnvironmentName);
}

QString ScriptContext::timestamp() const
{
    return Sandbox::timestamp();
}

QString ScriptContext::FileRead(const QString &name)
{
    // Reads from the first byte.
    return FileRead(name, 0);
}

// The offset counts bytes, not characters. A refused name falls through with no bytes and gives an
// empty text, like an empty file; the bytes are decoded as UTF-8.
QString ScriptContext::FileRead(const QString &name, qint32 offset)
{
    QByteArray bytes;
    qint64 length = 0;
    switch (Sandbox::read(name, offset, bytes, length)) {
    case Sandbox::ReadResult::OutsideFile:
        // An empty text here would look like an empty file; a script that
        // reads past the end has lost its place and should hear of it.
        ScriptEngine::engine().throwError(QJSValue::RangeError,
                                          QStringLiteral("FileRead: offset %1 is outside \"%2\" (%3 bytes)")
                                              .arg(offset)
                                              .arg(name)
                                              .arg(length));
        return {};
    case Sandbox::ReadResult::TooLarge:
        ScriptEngine::engine().throwError(QJSValue::RangeError,
                                          QStringLiteral("FileRead: \"%1\" holds more than %2 from offset %3 (%4 bytes)")
                                              .arg(name, FolderItemExtensions::sizeText(Sandbox::MaxReadBytes))
                                              .arg(offset)
                                              .arg(length));
        return {};
    case Sandbox::ReadResult::Read:
    case Sandbox::ReadResult::Refused:
        break;
    }
    return QString::fromUtf8(bytes);
}

void ScriptContext::FileWrite(const QString &name, const QString &text)
{
    // Always appends; a script cannot replace a file's contents except by deleting it first.
    Sandbox::append(name, text.toUtf8(), QStringLiteral("FileWrite"));
}

void ScriptContext::FileWriteLine(const QString &name, const QString &text)
{
    FileWrite(name, text + QLatin1Char('\n'));
}

void ScriptContext::FileDelete(const QString &name)
{
    Sandbox::remove(name);
}

qint32 ScriptContext::FileSize(const QString &name) const
{
    // A file of 2 GiB or more reports 2147483647 instead of overflowing the 32-bit result.
    return qint32(qMin<qint64>(Sandbox::size(name), std::numeric_limits<qint32>::max()));
}

void ScriptContext::DebugLog(qint32 level, const QString &text)
{
    // A level below 0 writes nothing.
    Sandbox::debugLog(level, text);
}

void ScriptContext::DebugLog(const QString &text)
{
    // The one-argument form logs at level 1, so it always writes.
    DebugLog(1, text);
}

void ScriptContext::ProcessVote(const QString &remote, const QString &letter)
{
    // The dispatcher can start a question, show a message or run another
    // event's script: time the script spends there is not its own.
    const ScriptEngine::Waiting waiting;
    Voting::ProcessVote(ZizozevChecksum::numericRemoteID(remote), MoreStringStuff::VoteNumber(letter), true);
}

void ScriptContext::ProcessInstructorVote(const QString &letter)
{
    // An empty letter is ignored rather than read at index 0.
    if (letter.isEmpty())
        return;
    const ScriptEngine::Waiting waiting;
    // The first character, upper-cased, counts from A as 1: "b" gives 66 - 65 + 1 = 2.
    Voting::ProcessInstructorVote(letter.at(0).toUpper().unicode() - QChar(u'A').unicode() + 1);
}

void ScriptContext::KeyPress(qint32 keyCode)
{
    // The key code is passed as a 16-bit value.
    Seam<KeyPosting>::get().postKeyboardEvent(0, qint16(keyCode), true);
}

void ScriptContext::KeyRelease(qint32 keyCode)
{
    Seam<KeyPosting>::get().postKeyboardEvent(0, qint16(keyCode), false);
}

void ScriptContext::KeyTap(qint32 keyCode)
{
    // A tap is a press immediately followed by a release of the same code.
    KeyPress(keyCode);
    KeyRelease(keyCode);
}

void ScriptContext::ShowMsg(const QString &text)
{
    // A text that already holds a blank line is shown as it is; any other gets a fixed title and a
    // blank line in front.
    const QString blankLine = EndOfLine() + EndOfLine();
    const QString message = text.contains(blankLine) ? text : QStringLiteral("Tallix Message") + blankLine + text;
    const ScriptEngine::Waiting waiting;
    DialogUtils::PlainMessage(message);
}

QString ScriptContext::EndOfLine() const
{
    return QStringLiteral("\n");
}

QStringList ScriptContext::splitLines(const QString &text) const
{
    // Built once per run. "\r\n" is tried first, so it counts as one break: "a\r\nb\rc" gives "a",
    // "b", "c"; a trailing break gives an empty last item.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

QStringList ScriptContext::splitStr(const QString &text, const QString &separator) const
{
    // QString::split with an empty separator would add empty items at both ends; this gives one
    // item per QChar and nothing for empty text.
    if (separator.isEmpty()) {
        QStringList characters;
        for (const QChar c : text)
            characters << QString(c);
        return characters;
    }
    // Empty parts are kept: "a,,b" split at "," gives "a", "", "b".
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString ScriptContext::EncodeURLPart(const QString &text) const
{
    // Percent-encoding leaves only ASCII, so Latin-1 decoding is exact: "a b/c" becomes
    // "a%20b%2Fc".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

qint32 ScriptContext::ExecuteCommand(const QString &command, QJSValue result)
{
    // The output is set as a property of `result`, which needs an object passed by reference; a
    // plain value could not carry it back.
    if (!result.isObject()) {
        ScriptEngine::engine().throwError(
            QJSValue::TypeError,
            QStringLiteral("ExecuteCommand needs an object for the output: var out = {}; ExecuteCommand(command, out); "
                           "then out.value is the output"));
        return -1;
    }
    QString output;
    qint32 status = -1;
    {
        const ScriptEngine::Waiting waiting;
        // The command gets the environment table, so its entries reach the shell.
        status = ScriptShells::executeCommand(command, ScriptTables::table(ScriptTables::EnvironmentName), output);
    }
    result.setProperty(QStringLiteral("value"), output);
    return status;
}

void ScriptContext::QueueCommand(const QString &command, const QString &queue)
{
    // False when MaxQueues queues are already running; the command is then not started.
    if (!ScriptShells::queueCommand(command, queue, ScriptTables::table(ScriptTables::EnvironmentName))) {
        ScriptEngine::engine().throwError(QJSValue::RangeError,
                                          QStringLiteral("QueueCommand: at most %1 queues run at once; \"%2\" was not started")
                                              .arg(ScriptShells::MaxQueues)
                                              .arg(queue.trimmed()));
    }
}

QString ScriptContext::HTTPRequest(const QString &url)
{
    // Passes -1 as the retry count.
    return HTTPRequest(url, -1);
}

QString ScriptContext::HTTPRequest(const QString &url, qint32 retries)
{
    // The Waiting covers the whole request, its redirects and retries included.
    const ScriptEngine::Waiting waiting;
    return HttpRequest::get(url, retries);
}
