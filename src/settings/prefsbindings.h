// The settings the settings window edits: every bound radio button and text
// field with its key, the value it stores and the key's default, and how the
// program's readers of each key take a stored value. A value some reader
// takes as meant is kept, and the window shows it as near as it can (a remote
// ID without its "#", no button for a course system it has none for); only a
// value no reader takes as meant is shown as the key's default (and the
// action log says so), and committing writes that default in its place. A
// key the table lacks shows its default too, and a commit stores it, so
// what the window showed is what the program uses.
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

// How the readers of a radio key take its value.
enum class Reading {
    Choice,  // the value of one of its buttons, letter case aside
    Code,    // a number, one of its buttons' codes ("2", 2, 2.0)
    Boolean, // a Boolean, "True" or "False", or a number (0 false)
    Either,  // its default's value exactly (letter case aside), else the
             // other button's: every value means one of the two
    System,  // a button's value or another name the roster knows, letter
             // case and blanks aside
};

enum class FieldRule {
    AnyText,   // the course name, the web registration code
    RemoteId,  // up to eight hexadecimal digits, or nothing; typed or
               // pasted with a "#" in front, the digits are taken
    Timer,     // minutes and seconds: typed from the menu, 00:15 to 04:00;
               // stored, any time the clock runs (or whole seconds)
    Points,    // typed: up to three digits, a point and up to two decimals;
               // stored, any number (also with an exponent, or a truth
               // value, which the readers take as 1 or 0), or nothing
               // (read as 0)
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
// How the readers of a radio key take its value.
Reading readingOf(const QString &key);
// The stored value of a radio button (its caption when it names none).
QString radioValue(const Radio &radio);

// The key's default as the window shows it.
QString defaultOf(const QString &key);

// What a field of the rule may hold while it is typed in, as a regular
// expression for a validator; empty when the field takes any text.
QString fieldPattern(FieldRule rule);
// Whether a field may hold the text: the window lets it through as typed.
bool fieldAccepts(FieldRule rule, const QString &text);
// What a field of the rule takes of a text typed or pasted into it: the
// text, or for a remote ID its digits without the blanks and "#" around
// them. `ok` is false when the field refuses the text, which then leaves
// the field as it was.
QString fieldTakes(FieldRule rule, const QString &text, bool *ok);

// What the window shows for the key, given the table: for a radio key the
// value of the button its readers take the stored value for, or (a course
// system without a button) the stored name; for a field the stored text as
// the field shows it. The default when the key is absent or no reader takes
// its value as meant, which `bad` tells.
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
