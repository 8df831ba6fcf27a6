#include "support/gui/bugreporting.h"

#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/csv.h"
#include "support/dialogutils.h"
#include "support/folderitemextensions.h"
#include "support/privateplace.h"
#include "support/preferences.h"
#include "support/variantconv.h"
#include "support/gui/systemopener.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>

namespace BugReporting {
namespace {

const QString LineEnd = QStringLiteral("\n");
const QString Indent = QStringLiteral("    ");
const QString SecretMask = QStringLiteral("********");
constexpr qsizetype MinMaskedEverywhere = 4;

QString executableName()
{
    QString exe = AppInfo::executableFile();
    if (exe.isEmpty())
        exe = QCoreApplication::applicationFilePath();
    return QFileInfo(exe).fileName();
}

// "binary(_ZN3FooC1Ev+0x1c) [0x...]" -> "Foo::Foo()"; whatever cannot be
// named keeps the platform's own text.
QString routineName(const char *symbol)
{
    const QByteArray text(symbol);
    const qsizetype open = text.indexOf('(');
    const qsizetype plus = text.indexOf('+', open);
    if (open < 0 || plus <= open + 1)
        return QString::fromLocal8Bit(text);
    const QByteArray mangled = text.mid(open + 1, plus - open - 1);
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    const QString name = status == 0 && demangled ? QString::fromLocal8Bit(demangled) : QString::fromLocal8Bit(mangled);
    std::free(demangled);
    return name;
}

QString percentEncoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

QString supportAddress()
{
    return QStringLiteral("support@tallix.example");
}

QString ReportSubject()
{
    return executableName() + QStringLiteral(" Bug Report");
}

QString stackTrace(const QString &separator)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList names;
    if (symbols) {
        // Frame 0 is this routine itself.
        for (int i = 1; i < count; ++i)
            names.append(routineName(symbols[i]));
        std::free(symbols);
    }
    return names.join(separator.isEmpty() ? LineEnd : separator);
}

QString ReportBody()
{
    const QString version = QStringLiteral("%1.%2.%3.%4")
                                .arg(AppInfo::versionMajor())
                                .arg(AppInfo::versionMinor())
                                .arg(AppInfo::versionBugfix())
                                .arg(AppInfo::versionNonRelease());
    return QStringLiteral("Application:") + LineEnd + Indent + executableName() + LineEnd + LineEnd
        + QStringLiteral("Version:") + LineEnd + Indent + version + QStringLiteral(" (") + AppInfo::buildDateTime()
        + QStringLiteral(")") + LineEnd + LineEnd + QStringLiteral("Stack Trace:") + LineEnd + Indent
        + stackTrace(LineEnd + Indent) + LineEnd + LineEnd;
}

bool isSecretKey(const QString &key)
{
    if (key.compare(QLatin1StringView("WebCode"), Qt::CaseInsensitive) == 0
        || key.compare(QLatin1StringView("SecurityCode"), Qt::CaseInsensitive) == 0)
        return true;
    static const QLatin1StringView parts[] = {QLatin1StringView("pass"), QLatin1StringView("pwd"),
                                              QLatin1StringView("token"), QLatin1StringView("secret"),
                                              QLatin1StringView("apikey")};
    for (const QLatin1StringView part : parts) {
        if (key.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace {

// Ends an address in running text. A quote is no end: addresses may hold
// one ("?q=O'Brien").
bool endsAddress(QChar c)
{
    return c.isSpace() || c == u'"' || c == u'<' || c == u'>';
}

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// True when "&" + a name + "=" stands at `at`: more of the query follows.
bool moreItemsAt(const QString &text, qsizetype at)
{
    if (text.at(at) != u'&')
        return false;
    qsizetype i = at + 1;
    while (i < text.size() && text.at(i) != u'=' && text.at(i) != u'&' && text.at(i) != u'#' && !endsAddress(text.at(i)))
        ++i;
    return i > at + 1 && i < text.size() && text.at(i) == u'=';
}

// Finds the end of the query or fragment that starts at a position; the
// positions asked for only grow, so the look-ahead for more items is
// remembered and the whole text costs one pass.
class PartEnds
{
public:
    explicit PartEnds(const QString &text)
        : m_text(text)
    {
    }

    // An item's value normally ends the address at a blank, a double quote
    // or a bracket, but runs on to the next "&" when more items follow on
    // the same line, as when a value was written into the address
    // unencoded ("?q=Ann Lee&token=").
    qsizetype from(qsizetype start, QChar part)
    {
        qsizetype i = start;
        while (i < m_text.size()) {
            const QChar c = m_text.at(i);
            if (endsLine(c) || (part == u'?' && c == u'#'))
                return i;
            if (endsAddress(c)) {
                const qsizetype next = moreItemsFrom(i);
                if (next < 0)
                    return i;
                i = next;
            }
            ++i;
        }
        return i;
    }

private:
    // The next "&name=" at or after `at` on its line, or -1.
    qsizetype moreItemsFrom(qsizetype at)
    {
        if (at < m_searchedFrom || at > m_searchedTo) {
            m_searchedFrom = at;
            m_found = -1;
            qsizetype i = at;
            for (; i < m_text.size() && !endsLine(m_text.at(i)); ++i) {
                if (moreItemsAt(m_text, i)) {
                    m_found = i;
                    break;
                }
            }
            m_searchedTo = i;
        }
        return m_found;
    }

    const QString &m_text;
    qsizetype m_searchedFrom = 0;
    qsizetype m_searchedTo = -1;
    qsizetype m_found = -1;
};

// A query that is one word and nothing else ("Service.asmx?WSDL"): a
// request for a kind of page, which is no secret. Sentence punctuation may
// follow it.
bool isPlainWordQuery(QStringView items)
{
    qsizetype letters = 0;
    while (letters < items.size() && letters <= 16 && items.at(letters).isLetter() && items.at(letters).unicode() < 128)
        ++letters;
    if (letters == 0 || letters > 16)
        return false;
    for (qsizetype i = letters; i < items.size(); ++i) {
        if (!QStringView(u".,;:!?)]").contains(items.at(i)))
            return false;
    }
    return true;
}

// The items of a query or fragment with their values masked. A query item
// without "=" is masked whole, unless it is the query's one plain word; a
// fragment's lone anchor ("#top") is kept.
QString maskedItems(QStringView items, QChar part, const QString &mask)
{
    if (part == u'?' && isPlainWordQuery(items))
        return items.toString();
    QStringList out;
    for (QStringView item : items.split(u'&')) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq >= 0)
            out << item.left(eq + 1).toString() + mask;
        else if (!item.isEmpty() && part == u'?')
            out << mask;
        else
            out << item.toString();
    }
    return out.join(u'&');
}

// True when the word that ends at `end` is "localhost" (any case).
bool localhostBefore(const QString &text, qsizetype end)
{
    static const QLatin1StringView host("localhost");
    const qsizetype start = end - host.size();
    return start >= 0 && QStringView(text).mid(start, host.size()).compare(host, Qt::CaseInsensitive) == 0
        && (start == 0 || !(text.at(start - 1).isLetterOrNumber() || text.at(start - 1) == u'-'));
}

// Where the value of a path parameter (";jsessionid=...") that starts at
// `at` ends: at the next parameter, path step, query, fragment or the
// address's end.
qsizetype parameterValueEnd(const QString &text, qsizetype at)
{
    while (at < text.size() && !endsAddress(text.at(at)) && !endsLine(text.at(at)) && text.at(at) != u';'
           && text.at(at) != u'/' && text.at(at) != u'?' && text.at(at) != u'#')
        ++at;
    return at;
}

// Every query value, fragment value and path-parameter value of every
// address in the text, with or without a scheme, as the scripts' own log
// hides them: a key is kept, its value is not. A word names an address once
// it has shown a scheme, a host's dot, a path's slash, a port
// ("localhost:8080") or is "localhost" itself. Path parameters count only in
// a web address (one with a scheme, or localhost's): a file's path
// ("notes;v=2") or a version ("1.2.3;build=45") keeps them; a secret's
// parameter there goes by its name ("...;jsessionid=") with the other named
// secrets.
QString maskAddressParts(const QString &text, const QString &mask)
{
    QString out;
    PartEnds ends(text);
    qsizetype done = 0;
    bool address = false;
    bool web = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if ((c == u'?' || c == u'#' || c == u';' || c == u':' || c == u'/') && !web && localhostBefore(text, i))
            address = web = true;
        if (endsAddress(c)) {
            address = web = false;
        } else if (c == u';' && web) {
            qsizetype eq = i + 1;
            while (eq < text.size() && (text.at(eq).isLetterOrNumber() || text.at(eq) == u'_' || text.at(eq) == u'-'
                                        || text.at(eq) == u'.'))
                ++eq;
            if (eq == i + 1 || eq >= text.size() || text.at(eq) != u'=')
                continue;
            const qsizetype end = parameterValueEnd(text, eq + 1);
            out += QStringView(text).mid(done, eq + 1 - done);
            if (end > eq + 1)
                out += mask;
            done = end;
            i = end - 1;
        } else if ((c == u'?' || c == u'#') && address) {
            const qsizetype end = ends.from(i + 1, c);
            out += QStringView(text).mid(done, i + 1 - done);
            out += maskedItems(QStringView(text).mid(i + 1, end - i - 1), c, mask);
            done = end;
            // What follows is a fragment of the same address or its end.
            i = end - 1;
        } else if (c == u':' && QStringView(text).mid(i + 1, 2) == u"//") {
            address = web = true;
        } else if (c == u'.' || c == u'/' || (c.isDigit() && i > 0 && text.at(i - 1) == u':')) {
            address = true;
        }
    }
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

// The mask of every match of a pattern; what it makes of a match.
using Replacement = std::function<QString(const QRegularExpressionMatch &)>;

// What a line that could not be checked for secrets becomes: the mask and
// a word on why, the line's end kept.
QString withheld(QStringView line)
{
    const bool cr = line.endsWith(u'\r');
    return SecretMask
        + QStringLiteral(" (a line of %1 characters is left out here: it could not be checked for secrets)")
              .arg(line.size() - (cr ? 1 : 0))
        + (cr ? QStringLiteral("\r") : QString());
}

// What a pass of a pattern over a text came to.
enum class Pass {
    NoMatch,  // nothing written: the text stays as it is
    Replaced, // `out` holds the text with every match replaced
    GaveUp,   // the pattern gave up; `out` holds the text up to `rest`
};

// Every match in `subject` replaced, appended to `out`, which is written
// only once there is a match. `rest` is the first character of the subject
// not yet written.
Pass replaceAll(QStringView subject, const QRegularExpression &pattern, const Replacement &with, QString &out,
                qsizetype &rest)
{
    rest = 0;
    qsizetype at = 0;
    bool matched = false;
    // The subject is checked for well-formed UTF-16 once, by the first
    // match, not again at every later one, which would cost a pass each.
    QRegularExpression::MatchOptions options = QRegularExpression::NoMatchOption;
    while (at <= subject.size()) {
        const QRegularExpressionMatch m = pattern.match(subject, at, QRegularExpression::NormalMatch, options);
        // An invalid match is the engine giving up: a limit on backtracking
        // or on its stack, met by a long or tangled text, or a text that is
        // no well-formed UTF-16 (a lone surrogate).
        if (!m.isValid())
            return Pass::GaveUp;
        options = QRegularExpression::DontCheckSubjectStringMatchOption;
        if (!m.hasMatch())
            break;
        if (!matched) {
            out.reserve(out.size() + subject.size());
            matched = true;
        }
        out += subject.mid(rest, m.capturedStart() - rest);
        out += with(m);
        rest = m.capturedEnd();
        at = m.capturedLength() > 0 ? rest : rest + 1;
    }
    if (!matched)
        return Pass::NoMatch;
    out += subject.mid(rest);
    rest = subject.size();
    return Pass::Replaced;
}

// Every match of the pattern replaced, failing closed: where the pattern
// gives up, the rest of the text is gone through line by line, and a line
// it gives up on is withheld.
QString replaceFailingClosed(const QString &text, const QRegularExpression &pattern, const Replacement &with)
{
    QString out;
    qsizetype rest = 0;
    switch (replaceAll(text, pattern, with, out, rest)) {
    case Pass::NoMatch:
        return text;
    case Pass::Replaced:
        return out;
    case Pass::GaveUp:
        break;
    }
    const QList<QStringView> lines = QStringView(text).mid(rest).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += u'\n';
        QString line;
        qsizetype lineRest = 0;
        switch (replaceAll(lines.at(i), pattern, with, line, lineRest)) {
        case Pass::NoMatch:
            out += lines.at(i);
            break;
        case Pass::Replaced:
            out += line;
            break;
        case Pass::GaveUp:
            out += withheld(lines.at(i));
            break;
        }
    }
    return out;
}

// The replacement text with "\\1" ... "\\9" standing for the captured parts.
Replacement expanding(const QString &replacement)
{
    return [replacement](const QRegularExpressionMatch &m) {
        QString out;
        for (qsizetype i = 0; i < replacement.size(); ++i) {
            const QChar c = replacement.at(i);
            if (c == u'\\' && i + 1 < replacement.size() && replacement.at(i + 1).isDigit())
                out += m.capturedView(replacement.at(++i).digitValue());
            else
                out += c;
        }
        return out;
    };
}

// The most times a secret is looked for percent-encoded over again (a
// value encoded into an address that is encoded into another ...).
constexpr int MaxEncodings = 8;

// A pattern for a secret as written and percent-encoded, once or more, in
// whole or in part, as an address, a form or a path carries it: each
// character as itself or as its UTF-8 bytes encoded ("@" as "%40",
// "%2540" ...), a blank also as "+". Letter case is the pattern option's.
QString writtenOrEncoded(const QString &secret)
{
    const QString again = QStringLiteral("%(?:25){0,%1}").arg(MaxEncodings - 1);
    QString pattern;
    for (qsizetype i = 0; i < secret.size(); ++i) {
        const qsizetype n = secret.at(i).isHighSurrogate() && i + 1 < secret.size() ? 2 : 1;
        const QString character = secret.mid(i, n);
        i += n - 1;
        pattern += QStringLiteral("(?:") + QRegularExpression::escape(character);
        pattern += u'|';
        for (const char byte : character.toUtf8())
            pattern += again + QStringLiteral("%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0'));
        if (character == QLatin1StringView(" "))
            pattern += QStringLiteral("|\\+|") + again + QStringLiteral("2B");
        pattern += u')';
    }
    return pattern;
}

// Each secret as it was set, in any letter case and percent-encoded;
// longest first, so a secret that holds another is masked whole.
QString maskSettingValues(QString text, QStringList secrets, const QString &mask)
{
    secrets.removeAll(QString());
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : std::as_const(secrets)) {
        const QRegularExpression pattern(writtenOrEncoded(secret), QRegularExpression::CaseInsensitiveOption);
        if (pattern.isValid()) {
            text = replaceFailingClosed(text, pattern, [&mask](const QRegularExpressionMatch &) { return mask; });
            continue;
        }
        // A secret too long for a pattern: its plain and encoded forms as
        // they stand.
        QString form = secret;
        for (int level = 0; level < MaxEncodings; ++level) {
            text.replace(form, mask, Qt::CaseInsensitive);
            text.replace(QString(form).replace(QLatin1StringView("%20"), QLatin1StringView("+")), mask,
                         Qt::CaseInsensitive);
            form = percentEncoded(form);
        }
    }
    return text;
}

// A short value is masked only as a word of its own and only on the
// lines that name its key, where it stands for the secret.
QString maskKeyedSecrets(const QString &text, const QList<QPair<QString, QString>> &keyed, const QString &mask)
{
    QString out = text;
    for (const auto &[key, value] : keyed) {
        if (value.isEmpty())
            continue;
        const QRegularExpression word(QStringLiteral("(?<![\\p{L}\\p{N}])(?:") + writtenOrEncoded(value)
                                          + QStringLiteral(")(?![\\p{L}\\p{N}])"),
                                      QRegularExpression::CaseInsensitiveOption);
        QString next;
        qsizetype done = 0;
        for (qsizetype start = 0; start <= out.size();) {
            qsizetype end = out.indexOf(u'\n', start);
            if (end < 0)
                end = out.size();
            const QStringView line = QStringView(out).mid(start, end - start);
            if (line.contains(key, Qt::CaseInsensitive)) {
                const QString lineText = line.toString();
                const QString masked
                    = replaceFailingClosed(lineText, word, [&mask](const QRegularExpressionMatch &) { return mask; });
                if (masked != lineText) {
                    next += QStringView(out).mid(done, start - done);
                    next += masked;
                    done = end;
                }
            }
            start = end + 1;
        }
        if (done > 0) {
            next += QStringView(out).mid(done);
            out = next;
        }
    }
    return out;
}

// What may stand before a secret's name: no part of a longer word, but a
// percent-encoded character may ("%26password%3D...").
const QString NameStart = QStringLiteral(R"((?:(?<![A-Za-z0-9_.\-])|(?<=%[0-9A-Fa-f]{2})))");

// A secret's value after the name that says it is one: "password=...",
// "Password: ...", "\"password\":\"...\"", "api_key='...'",
// "password%3D..." (encoded into a form or an address), the text of an
// element so named ("<Password>...</Password>"), the value of an
// "Authorization" header whatever its scheme, and a "Bearer" token. Only
// names that end in a secret's word count, so "passed: 3" or "tokens: 5"
// stay; an empty value stays too.
QString maskCredentials(const QString &text, const QString &mask)
{
    static const QString names = QStringLiteral(
        R"((?:[A-Za-z][A-Za-z0-9_.\-]*?)?(?:password|passwd|pwd|passphrase|secret|token|apikey|api_key|api-key|)"
        R"(sessionid|session_id|sessid|webcode|securitycode)|pass|auth)");
    // Quoted values first: the name may be quoted too, and what follows the
    // closing quote is kept. A value runs to its closing quote however long
    // it is; the quote is found by a look-ahead so the mask can repeat it.
    static const QRegularExpression quoted(
        QStringLiteral(R"(%1(["']?)(%2)\1(\s*[:=]\s*)(?=(["']))(?:"(?:[^"\\\n]++|\\.)++"|'(?:[^'\\\n]++|\\.)++'))")
            .arg(NameStart, names),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bare(
        QStringLiteral(R"(%1(["']?)(%2)\1(\s*[:=]\s*)(?!\s|["']|\*{8})[^\s"'&;,<>)\]}]++)").arg(NameStart, names),
        QRegularExpression::CaseInsensitiveOption);
    // With its "=" or ":" percent-encoded, the value ends where an encoded
    // "&" starts the next item.
    static const QRegularExpression encoded(
        QStringLiteral(R"(%1(%2)(%(?:25){0,7}3[AD])(?!\*{8})(?:(?!%(?:25){0,7}26)[^\s"'&;,<>)\]}])++)")
            .arg(NameStart, names),
        QRegularExpression::CaseInsensitiveOption);
    // An element's text, to the end of its line; a value on the next line
    // of an indented document is found there.
    static const QRegularExpression element(
        QStringLiteral(R"((<(?:[A-Za-z_][\w.\-]*:)?(?:%1)(?:\s[^<>]*+)?(?<!/)>)(\s*+)(?!\*{8}(?:[<\r\n]|$))[^<\r\n]++)")
            .arg(names),
        QRegularExpression::CaseInsensitiveOption);
    // A header's value in quotes ends at the quote; a plain one ends with
    // its line, so every parameter of a "Digest" goes. The scheme's name is
    // kept.
    static const QString scheme = QStringLiteral(R"(((?:Bearer|Basic|Digest|Token|Negotiate|NTLM|OAuth|ApiKey)\s+)?+)");
    static const QRegularExpression header(
        QStringLiteral(R"(\b((?:Proxy-)?Authorization(["']?)\s*[:=]\s*)(?:(["'])%1[^"'\n]+\3|%1(?!\s|\*{8})[^\n]+))")
            .arg(scheme),
        QRegularExpression::CaseInsensitiveOption);
    // "Bearer" as a header writes it is followed by a token of eight or more
    // characters; in another letter case ("the bearer ...") only by one that
    // looks like a token (a digit, a mark inside it, a capital after a small
    // letter), so a word of plain text stays.
    static const QString token = QStringLiteral(R"([A-Za-z0-9\-._~+/])");
    static const QRegularExpression bearer(
        QStringLiteral(R"(\b(Bearer\s+|(?i:bearer)\s+(?=%1*?(?:\d|[A-Za-z0-9][\-._~+/][A-Za-z0-9]|[a-z][A-Z])))(?=%1{8})%1++=*)")
            .arg(token));

    QString out = replaceFailingClosed(text, header, expanding(QStringLiteral("\\1\\3\\4\\5") + mask + QStringLiteral("\\3")));
    out = replaceFailingClosed(out, bearer, expanding(QStringLiteral("\\1") + mask));
    out = replaceFailingClosed(out, element, expanding(QStringLiteral("\\1\\2") + mask));
    out = replaceFailingClosed(out, quoted, expanding(QStringLiteral("\\1\\2\\1\\3\\4") + mask + QStringLiteral("\\4")));
    out = replaceFailingClosed(out, encoded, expanding(QStringLiteral("\\1\\2") + mask));
    return replaceFailingClosed(out, bare, expanding(QStringLiteral("\\1\\2\\1\\3") + mask));
}

// An address written percent-encoded, inside another address or on its
// own ("https%3A%2F%2Fanne%3Apw%40host..."), once or more: decoded, masked
// as any text is, and encoded again as often (all but letters, digits,
// "-._~" and the mask's asterisks). One that holds nothing to mask is kept
// exactly as it was.
QString maskEncodedAddresses(const QString &text, const QStringList &secrets,
                             const QList<QPair<QString, QString>> &keyed)
{
    static const QRegularExpression encoded(
        QStringLiteral(R"((?<![A-Za-z0-9+.\-])[A-Za-z][A-Za-z0-9+.\-]*+%((?:25){0,7})3A%\g{1}2F%\g{1}2F[A-Za-z0-9\-._~%+!*'()]*+)"),
        QRegularExpression::CaseInsensitiveOption);
    return replaceFailingClosed(text, encoded, [&](const QRegularExpressionMatch &m) {
        const int levels = 1 + int(m.capturedLength(1) / 2);
        QString plain = m.captured(0);
        for (int level = 0; level < levels; ++level)
            plain = QUrl::fromPercentEncoding(plain.toUtf8());
        const QString masked = maskSecrets(plain, secrets, keyed);
        if (masked == plain)
            return m.captured(0);
        QString again = masked;
        for (int level = 0; level < levels; ++level)
            again = QString::fromLatin1(QUrl::toPercentEncoding(again, "*"));
        return again;
    });
}

} // namespace

QString replaceMatches(const QString &text, const QRegularExpression &pattern, const QString &replacement)
{
    return replaceFailingClosed(text, pattern, expanding(replacement));
}

QString maskSecrets(const QString &text, const QStringList &secrets, const QList<QPair<QString, QString>> &keyed)
{
    // A lone surrogate (text from a script, or cut in the middle of a
    // character) makes every pattern give up on its line: it becomes the
    // replacement character first.
    QString masked = text;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        const QChar c = masked.at(i);
        if (c.isHighSurrogate() && i + 1 < masked.size() && masked.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            masked[i] = QChar::ReplacementCharacter;
    }
    masked = maskSettingValues(masked, secrets, SecretMask);
    masked = maskKeyedSecrets(masked, keyed, SecretMask);
    masked = maskEncodedAddresses(masked, secrets, keyed);
    // The user and password part of any URL ("https://anne:pw@host/..."),
    // up to the last "@" before the host, as a password may hold one.
    static const QRegularExpression userInfo(
        QStringLiteral(R"((?<![A-Za-z0-9+.\-])([A-Za-z][A-Za-z0-9+.\-]*+://)[^/?#\s"<>]*@)"));
    masked = replaceFailingClosed(masked, userInfo, expanding(QStringLiteral("\\1") + SecretMask + u'@'));
    // A password may hold a "/" too ("https://anne:p/w@host/"), where a
    // user and ":" come first and the "@" is followed by a host; a host's
    // port ("h.example:8080/") is no password.
    static const QRegularExpression slashedUserInfo(QStringLiteral(
        R"((?<![A-Za-z0-9+.\-])([A-Za-z][A-Za-z0-9+.\-]*+://))"
        R"((?!\[|(?:[^/?#\s"<>@:.]*+\.[^/?#\s"<>@:]*+|localhost):\d*+(?:[/?#\s"<>]|$)))"
        R"([^/?#\s"<>@:]*+:[^\s"<>]{0,512}@)"
        R"((?=(?:[A-Za-z0-9\-]++\.)*+[A-Za-z0-9\-]++(?:[/:?#\s"<>]|$)|\[[0-9A-Fa-f:.]+\]))"));
    masked = replaceFailingClosed(masked, slashedUserInfo, expanding(QStringLiteral("\\1") + SecretMask + u'@'));
    // The same without a scheme ("anne:pw@host.example"), where what
    // follows the "@" is plainly a host: a dot's name, localhost, an
    // address in brackets, or a name with a port. An e-mail address has no
    // ":" before its "@"; "mailto:" is no user, nor is a label before an
    // e-mail address ("email:ann@example.org").
    static const QRegularExpression bareUserInfo(
        QStringLiteral(R"((?<![\w.+%\-:/@])(?!mailto:)(?!(?:e-?mail|mail|from|to|cc|bcc|reply-to|sender):[\w.%+\-]+@))"
                       R"([A-Za-z0-9._%+\-]+:[^\s/?#"'<>]*@)"
                       R"((?=(?:[A-Za-z0-9\-]++\.)++[A-Za-z0-9\-]++(?![\w\-])|localhost(?![\w\-])|\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9\-]++:\d))"),
        QRegularExpression::CaseInsensitiveOption);
    masked = replaceFailingClosed(masked, bareUserInfo, expanding(SecretMask + u'@'));
    // An address's parts before the named values, so that a value in an
    // address ends where the address says.
    return maskCredentials(maskAddressParts(masked, SecretMask), SecretMask);
}

QString reportText(const QString &message)
{
    // The whole settings table, but a report is mailed and kept on disk:
    // secrets never go into it in the clear, neither in their own entries
    // nor wherever else their values turn up (a logged path, the message).
    Dictionary settings;
    QStringList secrets;
    QList<QPair<QString, QString>> keyed;
    for (const Dictionary::Entry &e : Preferences::PrefsDictionary().entries()) {
        const QString value = VariantConv::toText(e.value);
        const bool hide = isSecretKey(e.key) && !value.isEmpty();
        settings.setValue(e.key, hide ? QVariant(SecretMask) : e.value);
        // A switch is no secret beyond its own entry.
        if (!hide || e.value.typeId() == QMetaType::Bool
            || value.compare(QLatin1StringView("True"), Qt::CaseInsensitive) == 0
            || value.compare(QLatin1StringView("False"), Qt::CaseInsensitive) == 0)
            continue;
        // A value of a few characters would mask every occurrence of
        // itself in the report and make it unreadable; it is hidden where
        // its key is named.
        if (value.size() >= MinMaskedEverywhere)
            secrets.append(value);
        else
            keyed.append({e.key, value});
    }
    const QString text = QStringLiteral("Recent Actions:") + LineEnd + Indent
        + LogFileUtils::RecentActions(LineEnd + Indent) + LineEnd + LineEnd + QStringLiteral("Message Text:")
        + LineEnd + message + LineEnd + LineEnd + QStringLiteral("Settings:") + LineEnd + CSV::CSVString(settings);
    return maskSecrets(text, secrets, keyed);
}

QString fileEntry(const QString &report, const QDateTime &now)
{
    const QString stars = QStringLiteral("     *****     ");
    return QStringLiteral("*****     ") + ReportSubject() + stars + now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + stars + LineEnd + ReportBody() + LineEnd + LineEnd + report;
}

QString bugReportsFile()
{
    QString root = AppInfo::rootFolder();
    if (root.isEmpty())
        root = PrivatePlace::dataTop();
    return root + QStringLiteral("/SessionData/BugReports.txt");
}

QString mailtoLink(const QString &address, const QString &body, const QString &subject)
{
    QString text = ReportBody();
    if (!body.isEmpty())
        text += LineEnd + LineEnd + body;
    text = LineEnd + LineEnd
        + QStringLiteral("^^^^^^^^^^^^ IF POSSIBLE PLEASE DESCRIBE WHAT YOU WERE DOING BEFORE THE ERROR OCCURRED "
                         "^^^^^^^^^^^^^")
        + LineEnd + LineEnd + text;
    const QString s = subject.isEmpty() ? ReportSubject() : subject;
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") + percentEncoded(s)
        + QStringLiteral("&body=") + percentEncoded(text);
}

void Mailto(const QString &address, const QString &body, const QString &subject)
{
    const QString link = mailtoLink(address, body, subject);
    Seam<SystemOpener>::get().openUrl(QUrl::fromEncoded(link.toLatin1()));
}

void runErrorBox(const QString &message, QObject *parent)
{
    const QString ok = QStringLiteral("OK");
    const QString send = QStringLiteral("Send Report");
    const QString save = QStringLiteral("Save Report");
    const int answer = parent ? DialogUtils::RunAlertSheet(QString(), message, ok, send, save, parent)
                              : DialogUtils::RunAlertPanel(QString(), message, ok, send, save);
    if (answer == 1)
        return;
    const QString report = reportText(message);
    if (answer == 2)
        Mailto(supportAddress(), report, QString());
    const QString file = bugReportsFile();
    // The report lists the settings and recent actions: for the user's eyes.
    // With no course folder it goes to the user's data folder, which is made
    // this user's alone and not used when others could write in it.
    QString why;
    const bool placeTaken = !AppInfo::rootFolder().isEmpty()
        || PrivatePlace::make(PrivatePlace::dataTop(), QFileInfo(file).absolutePath(), &why);
    if (!placeTaken
        || !FolderItemExtensions::appendText(file, fileEntry(report, QDateTime::currentDateTime()).toUtf8(), true, &why))
        LogFileUtils::LogAction(QStringLiteral("Error report could not be saved to ") + file + QStringLiteral(": ") + why);
}

} // namespace BugReporting
