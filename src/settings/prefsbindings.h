// The settings the settings window edits: every bound radio button and text
// field with its key, the value it stores and the key's default, and the rule
// by which a stored value counts as one the window can show. The window
// shows a value that breaks its key's rule as the key's default (and the
// action log says so); committing writes that default in its place.
#pragma once

#include "support/dictionary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace PrefsBindings {

struct Radio
{
    int index;       // its number among the window's radio buttons
    const char *key;
    const char *value;   // stored when chosen; the caption when empty
    const char *fallback; // the key's default
    const char *caption;
    bool shown;      // false: hidden and disabled (values only old files hold)
};

enum class FieldRule {
    AnyText,   // the course name, the web registration code
    RemoteId,  // up to eight hexadecimal digits, or nothing
    Timer,     // minutes and seconds, 00:15 to 04:00
    Points,    // up to three digits, a point and up to two decimals
};

struct Field
{
    int index;
    const char *key;
    const char *fallback;
    FieldRule rule;
};

const QList<Radio> &radios();
const QList<Field> &fields();
// The keys of the radio buttons, each once, in the window's order.
QStringList radioKeys();
// The keys the window binds, each once, in the window's order.
QStringList boundKeys();

// The radio buttons of one key.
QList<Radio> radiosOf(const QString &key);
// The stored value of a radio button (its caption when it names none).
QString radioValue(const Radio &radio);

// The key's default as the window shows it.
QString defaultOf(const QString &key);

// What a field of the rule may hold while it is typed in, as a regular
// expression for a validator; empty when the field takes any text.
QString fieldPattern(FieldRule rule);
// Whether a field may hold the text: the window lets it through as typed.
bool fieldAccepts(FieldRule rule, const QString &text);

// What the window shows for the key, given the table: the stored value when
// it keeps the key's rule (for a radio key: the value of the button it names,
// letter case and blanks aside), the default when the key is absent or its
// value breaks the rule. `bad` tells which.
QString shownValue(const Dictionary &table, const QString &key, bool *bad = nullptr);

// The entry written to the action log for a stored value that breaks its
// key's rule. Never holds the value of "WebCode".
QString badValueLog(const QString &key, const QVariant &stored, const QString &shown);

// The advanced-settings row for a stored "Zentrel": 0 to 3, and 0 for
// anything else.
int zentrelRow(const QVariant &stored, bool *bad = nullptr);

// The sixteen choices of the count-down time.
QStringList timerChoices();

} // namespace PrefsBindings
