// The scripts' programming interface: one context object per event name,
// holding the properties the program passed with that event's triggers.
// Every public invokable method is callable from the event's script by its
// name; methods of the same name are chosen by the number of arguments.
// Values in and out are JavaScript values: texts, numbers, Booleans, arrays.
#pragma once

#include "support/dictionary.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class ScriptContext : public QObject
{
    Q_OBJECT

public:
    // The context of an event name, made on first use and kept for the run.
    static ScriptContext *instance(const QString &eventName);

    ScriptContext();

    // Properties the program set: "sessionID", "scriptName" and the
    // trigger's argument names. They accumulate over the triggers.
    Dictionary scriptProps;
    // Copies every pair into the properties; null changes nothing.
    void setProps(const Dictionary *props);

    // The event and its properties.
    Q_INVOKABLE QString sessionID() const;
    Q_INVOKABLE QString scriptName() const;
    Q_INVOKABLE QString scriptPropsString() const;
    Q_INVOKABLE void setProps(const QVariantMap &props);
    Q_INVOKABLE QString receivedVote() const;
    Q_INVOKABLE QString votingRemote() const;
    Q_INVOKABLE QString questionID() const;

    // Settings and tables.
    Q_INVOKABLE QVariant settingsValue(const QString &key, const QVariant &fallback) const;
    Q_INVOKABLE void setSettingsValue(const QString &key, const QVariant &value);
    Q_INVOKABLE QString instructorRemote() const;
    Q_INVOKABLE QString courseName() const;
    Q_INVOKABLE QVariant tableValue(const QString &table, const QString &key) const;
    Q_INVOKABLE QVariant tableValue(const QString &table, const QString &key, const QVariant &fallback) const;
    Q_INVOKABLE void setTableValue(const QString &table, const QString &key, const QVariant &value);
    Q_INVOKABLE void saveTable(const QString &table);
    Q_INVOKABLE void revertTableData(const QString &table);
    Q_INVOKABLE QString tableString(const QString &table) const;
    // Scripts call env(key, text1, text2, ...); the texts arrive as a list.
    // A text given may itself hold "@n", so each replacement can double the
    // value: one that would grow past MaxEnvLength characters is the
    // script's run-time error instead.
    static constexpr qsizetype MaxEnvLength = 1 << 20;
    Q_INVOKABLE QVariant env(const QString &key, const QStringList &extra) const;
    Q_INVOKABLE void setEnv(const QString &key, const QVariant &value);
    Q_INVOKABLE void saveEnv();
    Q_INVOKABLE QString timestamp() const;

    // Sandbox files and the debug log.
    Q_INVOKABLE QString FileRead(const QString &name);
    Q_INVOKABLE QString FileRead(const QString &name, qint32 offset);
    Q_INVOKABLE void FileWrite(const QString &name, const QString &text);
    Q_INVOKABLE void FileWriteLine(const QString &name, const QString &text);
    Q_INVOKABLE void FileDelete(const QString &name);
    Q_INVOKABLE qint32 FileSize(const QString &name) const;
    Q_INVOKABLE void DebugLog(qint32 level, const QString &text);
    Q_INVOKABLE void DebugLog(const QString &text);

    // Actions.
    Q_INVOKABLE void ProcessVote(const QString &remote, const QString &letter);
    Q_INVOKABLE void ProcessInstructorVote(const QString &letter);
    Q_INVOKABLE void KeyPress(qint32 keyCode);
    Q_INVOKABLE void KeyRelease(qint32 keyCode);
    Q_INVOKABLE void KeyTap(qint32 keyCode);
    Q_INVOKABLE void ShowMsg(const QString &text);

    // Texts.
    Q_INVOKABLE QString EndOfLine() const;
    Q_INVOKABLE QStringList splitLines(const QString &text) const;
    Q_INVOKABLE QStringList splitStr(const QString &text, const QString &separator) const;
    Q_INVOKABLE QString EncodeURLPart(const QString &text) const;

    // Shell commands: the output comes back in `result.value`, so a script
    // passes an object: `var out = {}; var status = ExecuteCommand("ls", out);`
    Q_INVOKABLE qint32 ExecuteCommand(const QString &command, QJSValue result);
    Q_INVOKABLE void QueueCommand(const QString &command, const QString &queue);

    // Web requests.
    Q_INVOKABLE QString HTTPRequest(const QString &url);
    Q_INVOKABLE QString HTTPRequest(const QString &url, qint32 retries);

private:
    QString propertyText(const QString &key) const;
};
