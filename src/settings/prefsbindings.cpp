#include "settings/prefsbindings.h"

#include "support/variantconv.h"

#include <QRegularExpression>

namespace PrefsBindings {
namespace {

bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool matches(const QString &pattern, const QString &text)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

// A value the key's field can show and its readers take as meant.
bool fieldKeeps(const Field &f, const QString &text)
{
    switch (f.rule) {
    case FieldRule::AnyText:
        return true;
    case FieldRule::RemoteId:
        return matches(fieldPattern(f.rule), text);
    case FieldRule::Timer: {
        const QRegularExpression re(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,2}):(\\d{2})")));
        const QRegularExpressionMatch m = re.match(text);
        if (!m.hasMatch())
            return false;
        const int seconds = m.captured(2).toInt();
        const int total = m.captured(1).toInt() * 60 + seconds;
        return seconds < 60 && total >= 15 && total <= 240;
    }
    case FieldRule::Points:
        // Empty reads as 0 where the default is not: only a key whose
        // default is empty may be empty.
        if (text.isEmpty())
            return QString::fromLatin1(f.fallback).isEmpty();
        return matches(QStringLiteral("\\d{1,3}(\\.\\d{0,2})?|\\.\\d{1,2}"), text);
    }
    return true;
}

const Field *fieldOf(const QString &key)
{
    for (const Field &f : fields()) {
        if (same(QString::fromLatin1(f.key), key))
            return &f;
    }
    return nullptr;
}

} // namespace

const QList<Radio> &radios()
{
    static const QList<Radio> table = {
        // General
        {10, "CommandBarSize", "", "Small", "Small", true},
        {11, "CommandBarSize", "", "Small", "Large", true},
        {0, "Frequency1", "", "A", "A", true},
        {1, "Frequency1", "", "A", "B", true},
        {2, "Frequency1", "", "A", "C", true},
        {3, "Frequency1", "", "A", "D", true},
        {4, "Frequency1", "", "A", "E", false},
        {5, "Frequency2", "", "A", "A", true},
        {6, "Frequency2", "", "A", "B", true},
        {7, "Frequency2", "", "A", "C", true},
        {8, "Frequency2", "", "A", "D", true},
        {9, "Frequency2", "", "A", "E", false},
        {26, "FREQUENCYALERT", "0", "0", "until manually closed", true},
        {29, "FREQUENCYALERT", "1", "0", "for 5 Seconds", true},
        {30, "FREQUENCYALERT", "2", "0", "for 15 Seconds", true},
        {31, "FREQUENCYALERT", "3", "0", "for 30 Seconds", true},
        {44, "FREQUENCYALERT", "-1", "0", "Not at all", true},
        // Question and polling
        {27, "ShowQuestionBox", "True", "False", "Show question information before each question", true},
        {28, "ShowQuestionBox", "False", "False", "Do not show question information", true},
        {12, "TimerMode", "Up", "Up", "Count up from 0 seconds", true},
        {13, "TimerMode", "Down", "Up", "Count down from", true},
        {14, "ShowGrid", "False", "False", "Do not show response grid", true},
        {15, "ShowGrid", "True", "False", "Show response grid", true},
        {19, "ShowGridVotes", "False", "False", "Confirmed vote receipt only", true},
        {20, "ShowGridVotes", "True", "False", "Confirmed vote receipt and vote selection", true},
        {16, "ChartType", "1", "1", "Color histogram", true},
        {17, "ChartType", "2", "1", "Histogram", true},
        {18, "ChartType", "0", "1", "Pie chart", true},
        // Scoring
        {32, "ParticipationRequirement", "3", "1", "Students must respond to 100% of the questions", true},
        {21, "ParticipationRequirement", "0", "1", "Students must respond to all but one question", true},
        {22, "ParticipationRequirement", "1", "1", "Students must respond to at least 75% of the questions", true},
        {23, "ParticipationRequirement", "2", "1", "Students must respond to at least 50% of the questions", true},
        {33, "ParticipationRequirement", "4", "1", "Students must respond to at least one question", true},
        {24, "SessionPoints", "Sum", "Sum", "No limit to the total performance points earned in a session", true},
        {25, "SessionPoints", "Max", "Sum", "Limit total performance points in a session to maximum of:", true},
        // Registration and export
        {35, "CLASSREGISTRATION", "2", "2", "Last Name, First Initial, Student ID", true},
        {36, "CLASSREGISTRATION", "0", "2", "Last name, First Name", true},
        {34, "CLASSREGISTRATION", "1", "2", "Student ID", true},
        {39, "CMS", "General", "General", "General", true},
        {37, "CMS", "Angel", "General", "ANGEL", true},
        {48, "CMS", "D2L", "General", "Desire2Learn", true},
        {38, "CMS", "Moodle", "General", "Moodle", true},
        {47, "CMS", "SAKAI", "General", "Sakai", true},
        {40, "CMS", "BB", "General", "Version 6 \u2013 7.3", true},
        {46, "CMS", "BB80", "General", "Version 8 and above", true},
        {41, "CMS", "Web CT CE 4.1", "General", "WebCT Campus Edition (formerly WebCT CE)", true},
        {43, "CMS", "Web CT V", "General", "Vista (formerly WebCT Vista)", true},
        {42, "CMS", "Web CT CE 6.1", "General", "Version 7.3", false},
    };
    return table;
}

const QList<Field> &fields()
{
    static const QList<Field> table = {
        {7, "CourseName", "", FieldRule::AnyText},
        {8, "InstructorRemote", "", FieldRule::RemoteId},
        {1, "Timer", "00:30", FieldRule::Timer},
        {2, "ParticipationPoints", "1", FieldRule::Points},
        {3, "PerformanceAnyChoice", "0", FieldRule::Points},
        {4, "PerformanceCorrectChoice", "1", FieldRule::Points},
        {5, "PerformanceMaxPoints", "", FieldRule::Points},
        {9, "WebCode", "", FieldRule::AnyText},
    };
    return table;
}

QStringList radioKeys()
{
    QStringList keys;
    for (const Radio &r : radios()) {
        if (!keys.contains(QString::fromLatin1(r.key)))
            keys.append(QString::fromLatin1(r.key));
    }
    return keys;
}

QStringList boundKeys()
{
    QStringList keys = radioKeys();
    for (const Field &f : fields())
        keys.append(QString::fromLatin1(f.key));
    return keys;
}

QList<Radio> radiosOf(const QString &key)
{
    QList<Radio> group;
    for (const Radio &r : radios()) {
        if (same(QString::fromLatin1(r.key), key))
            group.append(r);
    }
    return group;
}

QString radioValue(const Radio &radio)
{
    return *radio.value ? QString::fromUtf8(radio.value) : QString::fromUtf8(radio.caption);
}

QString defaultOf(const QString &key)
{
    if (const Field *f = fieldOf(key))
        return QString::fromLatin1(f->fallback);
    const QList<Radio> group = radiosOf(key);
    return group.isEmpty() ? QString() : QString::fromLatin1(group.first().fallback);
}

QString fieldPattern(FieldRule rule)
{
    switch (rule) {
    case FieldRule::RemoteId:
        return QStringLiteral("[0-9A-Fa-f]{0,8}");
    case FieldRule::Points:
        return QStringLiteral("\\d{0,3}(\\.\\d{0,2})?");
    case FieldRule::AnyText:
    case FieldRule::Timer:
        break;
    }
    return QString();
}

bool fieldAccepts(FieldRule rule, const QString &text)
{
    const QString pattern = fieldPattern(rule);
    return pattern.isEmpty() || matches(pattern, text);
}

QString shownValue(const Dictionary &table, const QString &key, bool *bad)
{
    if (bad)
        *bad = false;
    const QString fallback = defaultOf(key);
    if (!table.hasKey(key))
        return fallback;
    const QVariant stored = table.value(key);
    const QString text = VariantConv::toText(stored);
    if (const Field *f = fieldOf(key)) {
        // A Boolean is no text anyone typed into a field.
        if (stored.typeId() != QMetaType::Bool && fieldKeeps(*f, text))
            return text;
    } else {
        for (const Radio &r : radiosOf(key)) {
            if (same(radioValue(r), text.trimmed()))
                return radioValue(r);
        }
    }
    if (bad)
        *bad = true;
    return fallback;
}

QString badValueLog(const QString &key, const QVariant &stored, const QString &shown)
{
    const QString value = same(key, QStringLiteral("WebCode"))
        ? QStringLiteral("a value")
        : u'"' + VariantConv::toText(stored) + u'"';
    return QStringLiteral("Settings window: \"%1\" holds %2, which it cannot take; the window shows \"%3\" "
                          "and a commit stores that")
        .arg(key, value, shown);
}

int zentrelRow(const QVariant &stored, bool *bad)
{
    if (bad)
        *bad = false;
    if (!stored.isValid())
        return 0;
    bool ok = false;
    const int n = VariantConv::toText(stored).trimmed().toInt(&ok);
    if (ok && n >= 0 && n <= 3)
        return n;
    if (bad)
        *bad = true;
    return 0;
}

QStringList timerChoices()
{
    QStringList choices;
    for (int seconds = 15; seconds <= 240; seconds += 15)
        choices.append(QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0')));
    return choices;
}

} // namespace PrefsBindings
