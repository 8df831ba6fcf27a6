#include "support/gui/bugreporting.h"

#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/csv.h"
#include "support/dialogutils.h"
#include "support/folderitemextensions.h"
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

QString maskSecrets(const QString &text, const QStringList &secrets)
{
    QString masked = text;
    // Longest first, so a secret that holds another is masked whole.
    QStringList ordered = secrets;
    std::sort(ordered.begin(), ordered.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : ordered) {
        if (!secret.isEmpty())
            masked.replace(secret, SecretMask);
    }
    // The user and password part of any URL ("https://anne:pw@host/...").
    static const QRegularExpression userInfo(QStringLiteral(R"(\b([A-Za-z][A-Za-z0-9+.\-]*://)[^/?#@\s"]+@)"));
    masked.replace(userInfo, QStringLiteral("\\1") + SecretMask + u'@');
    // The values of every URL's query ("?webcode=...&token=..."), as the
    // scripts' own log hides them: a key is kept, its value is not.
    static const QRegularExpression query(QStringLiteral(R"(\b[A-Za-z][A-Za-z0-9+.\-]*://[^?#\s"'<>]*\?([^#\s"'<>]*))"));
    QString out;
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = query.globalMatch(masked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QStringList items = m.captured(1).split(u'&');
        for (QString &item : items) {
            const qsizetype eq = item.indexOf(u'=');
            if (eq >= 0)
                item = item.left(eq + 1) + SecretMask;
            else if (!item.isEmpty())
                item = SecretMask;
        }
        out += QStringView(masked).mid(done, m.capturedStart(1) - done);
        out += items.join(u'&');
        done = m.capturedEnd(1);
    }
    out += QStringView(masked).mid(done);
    return out;
}

QString reportText(const QString &message)
{
    // The whole settings table, but a report is mailed and kept on disk:
    // secrets never go into it in the clear, neither in their own entries
    // nor wherever else their values turn up (a logged path, the message).
    Dictionary settings;
    QStringList secrets;
    for (const Dictionary::Entry &e : Preferences::PrefsDictionary().entries()) {
        const QString value = VariantConv::toText(e.value);
        const bool hide = isSecretKey(e.key) && !value.isEmpty();
        settings.setValue(e.key, hide ? QVariant(SecretMask) : e.value);
        // A value of a few characters, or a switch, would mask every
        // occurrence of itself in the report and make it unreadable; it is
        // hidden in its own entry only.
        if (hide && value.size() >= MinMaskedEverywhere && e.value.typeId() != QMetaType::Bool
            && value.compare(QLatin1StringView("True"), Qt::CaseInsensitive) != 0
            && value.compare(QLatin1StringView("False"), Qt::CaseInsensitive) != 0)
            secrets.append(value);
    }
    const QString text = QStringLiteral("Recent Actions:") + LineEnd + Indent
        + LogFileUtils::RecentActions(LineEnd + Indent) + LineEnd + LineEnd + QStringLiteral("Message Text:")
        + LineEnd + message + LineEnd + LineEnd + QStringLiteral("Settings:") + LineEnd + CSV::CSVString(settings);
    return maskSecrets(text, secrets);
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
        root = FolderItemExtensions::xdgHome("XDG_DATA_HOME", QStringLiteral(".local/share")) + QStringLiteral("/Tallix");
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
    QString why;
    if (!FolderItemExtensions::appendText(file, fileEntry(report, QDateTime::currentDateTime()).toUtf8(), true, &why))
        LogFileUtils::LogAction(QStringLiteral("Error report could not be saved to ") + file + QStringLiteral(": ") + why);
}

} // namespace BugReporting
