#include "settings/prefsbindings.h"

#include "session/scoringsettings.h"
#include "support/variantconv.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <optional>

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

// A number as the readers' conversions take one: a number, or a text that
// is a plain decimal number, blanks aside. A Boolean is none, nor is a text
// the readers get a number from only by ignoring what follows it ("12abc").
std::optional<double> numberIn(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (matches(QStringLiteral("[+-]?(\\d{1,9}(\\.\\d*)?|\\.\\d+)"), t))
            return t.toDouble();
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A points value in a form no one types but the points' readers take as a
// number all the same: an exponent ("1e5" is 100000), or a truth value (True
// is 1, False 0), stored as such or as its text.
std::optional<double> pointsIn(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString t = v.toString().trimmed();
    if (same(t, QStringLiteral("True")))
        return 1.0;
    if (same(t, QStringLiteral("False")))
        return 0.0;
    if (!matches(QStringLiteral("[+-]?(\\d+(\\.\\d*)?|\\.\\d+)[eE][+-]?\\d+"), t))
        return std::nullopt;
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

// A count-down time the clock runs: minutes and seconds, or whole seconds,
// of at least one second.
bool clockRuns(const QString &text)
{
    static const QRegularExpression minutes(QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,3}):(\\d{2})")));
    const QRegularExpressionMatch m = minutes.match(text);
    if (m.hasMatch()) {
        const int seconds = m.captured(2).toInt();
        return seconds < 60 && m.captured(1).toInt() * 60 + seconds > 0;
    }
    return matches(QStringLiteral("\\d{1,5}"), text) && text.toInt() > 0;
}

// The remote ID's digits as its readers take them: blanks and one "#" in
// front dropped.
QString remoteDigits(const QString &text)
{
    QString t = text.trimmed();
    if (t.startsWith(u'#'))
        t.remove(0, 1);
    return t;
}

// What the field shows of a stored value its readers take as meant; a null
// text when they take it for nothing.
QString fieldShows(const Field &f, const QVariant &stored)
{
    const QString text = VariantConv::toText(stored);
    const bool boolean = stored.typeId() == QMetaType::Bool;
    switch (f.rule) {
    case FieldRule::AnyText:
        return text.isNull() ? QStringLiteral("") : text;
    case FieldRule::RemoteId: {
        const QString digits = remoteDigits(text);
        return !boolean && matches(fieldPattern(f.rule), digits) ? (digits.isNull() ? QStringLiteral("") : digits)
                                                                 : QString();
    }
    case FieldRule::Timer:
        return !boolean && clockRuns(text.trimmed()) ? text.trimmed() : QString();
    case FieldRule::Points:
        // Emptied, a points field is read as 0 points.
        if (text.trimmed().isEmpty() && !boolean)
            return QStringLiteral("");
        if (numberIn(stored))
            return text.trimmed();
        // Shown as the number the points' readers take it for; stored as
        // it is until the instructor types another.
        if (const std::optional<double> n = pointsIn(stored))
            return QString::number(*n, 'g', 15);
        return QString();
    }
    return QString();
}

// The value of the button the readers take the stored value for; the
// stored name of a course system that has no button; a null text when the
// readers take it for nothing.
QString radioShows(const QString &key, const QVariant &stored)
{
    const QList<Radio> group = radiosOf(key);
    const QString text = VariantConv::toText(stored);
    switch (readingOf(key)) {
    case Reading::Choice:
        // Compared whole, as the base and the scoring compare it: " B" is
        // no frequency letter to them.
        for (const Radio &r : group) {
            if (same(radioValue(r), text))
                return radioValue(r);
        }
        return QString();
    case Reading::System:
        // The roster drops the blanks around the name.
        for (const Radio &r : group) {
            if (same(radioValue(r), text.trimmed()))
                return radioValue(r);
        }
        // Any other name stays as stored, with no button selected: an older
        // name the roster still reads, or one it reads as General, is the
        // instructor's until a button of the group is clicked.
        return text.trimmed().isEmpty() ? QStringLiteral("") : text.trimmed();
    case Reading::Code:
        if (const std::optional<double> n = numberIn(stored)) {
            for (const Radio &r : group) {
                if (numberIn(radioValue(r)) == n)
                    return radioValue(r);
            }
        }
        return QString();
    case Reading::Boolean: {
        bool on = false;
        if (stored.typeId() == QMetaType::Bool)
            on = stored.toBool();
        else if (same(text.trimmed(), QStringLiteral("True")))
            on = true;
        else if (same(text.trimmed(), QStringLiteral("False")))
            on = false;
        else if (const std::optional<double> n = numberIn(stored))
            on = *n != 0;
        else
            return QString();
        return on ? QStringLiteral("True") : QStringLiteral("False");
    }
    case Reading::Either: {
        // The readers compare the whole text, blanks included.
        const QString fallback = defaultOf(key);
        if (same(text, fallback))
            return fallback;
        for (const Radio &r : group) {
            if (!same(radioValue(r), fallback))
                return radioValue(r);
        }
        return QString();
    }
    }
    return QString();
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
    constexpr ScoringSettings::Setting requirement = ScoringSettings::kParticipationRequirement;
    constexpr ScoringSettings::Setting limit = ScoringSettings::kPointLimit;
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
        // (the defaults the scoring uses)
        {32, requirement.key, "3", requirement.fallback, "Students must respond to 100% of the questions", true},
        {21, requirement.key, "0", requirement.fallback, "Students must respond to all but one question", true},
        {22, requirement.key, "1", requirement.fallback, "Students must respond to at least 75% of the questions", true},
        {23, requirement.key, "2", requirement.fallback, "Students must respond to at least 50% of the questions", true},
        {33, requirement.key, "4", requirement.fallback, "Students must respond to at least one question", true},
        {24, limit.key, "Sum", limit.fallback, "No limit to the total performance points earned in a session", true},
        {25, limit.key, "Max", limit.fallback, "Limit total performance points in a session to maximum of:", true},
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
        // The scoring's keys, shown with the defaults it scores with.
        {2, ScoringSettings::kParticipationPoints.key, ScoringSettings::kParticipationPoints.fallback, FieldRule::Points},
        {3, ScoringSettings::kAnyChoice.key, ScoringSettings::kAnyChoice.fallback, FieldRule::Points},
        {4, ScoringSettings::kCorrectChoice.key, ScoringSettings::kCorrectChoice.fallback, FieldRule::Points},
        {5, ScoringSettings::kMaximumPoints.key, ScoringSettings::kMaximumPoints.fallback, FieldRule::Points},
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

Reading readingOf(const QString &key)
{
    static const QHash<QString, Reading> readings = {
        // The bar is small for "Small" and big for anything else, the
        // clock counts up for "Up" and down otherwise, the grid hides for
        // "False" and shows otherwise.
        {QStringLiteral("COMMANDBARSIZE"), Reading::Either},
        {QStringLiteral("TIMERMODE"), Reading::Either},
        {QStringLiteral("SHOWGRID"), Reading::Either},
        {QStringLiteral("FREQUENCYALERT"), Reading::Code},
        {QStringLiteral("CHARTTYPE"), Reading::Code},
        {QStringLiteral("PARTICIPATIONREQUIREMENT"), Reading::Code},
        {QStringLiteral("CLASSREGISTRATION"), Reading::Code},
        {QStringLiteral("SHOWQUESTIONBOX"), Reading::Boolean},
        {QStringLiteral("SHOWGRIDVOTES"), Reading::Boolean},
        {QStringLiteral("CMS"), Reading::System},
    };
    return readings.value(key.toUpper(), Reading::Choice);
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

QString fieldTakes(FieldRule rule, const QString &text, bool *ok)
{
    const QString taken = rule == FieldRule::RemoteId ? remoteDigits(text) : text;
    *ok = fieldAccepts(rule, taken);
    return *ok ? taken : text;
}

QString shownValue(const Dictionary &table, const QString &key, bool *bad)
{
    if (bad)
        *bad = false;
    const QString fallback = defaultOf(key);
    if (!table.hasKey(key))
        return fallback;
    const QVariant stored = table.value(key);
    const Field *f = fieldOf(key);
    const QString shown = f ? fieldShows(*f, stored) : radioShows(key, stored);
    if (!shown.isNull())
        return shown;
    if (bad)
        *bad = true;
    return fallback;
}

QString badValueLog(const QString &key, const QVariant &stored, const QString &shown)
{
    const QString value = same(key, QStringLiteral("WebCode"))
        ? QStringLiteral("a value")
        : u'"' + VariantConv::toText(stored) + u'"';
    return QStringLiteral("Settings window: \"%1\" holds %2, which no part of Tallix reads as meant; the window "
                          "shows \"%3\" and a commit stores that")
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
