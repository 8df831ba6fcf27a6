// The unhandled-error box and its report: recent actions, the message and
// the settings (secrets masked), headed by program, version and call stack;
// sent through the user's mail program and appended to "BugReports.txt".
#pragma once

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QRegularExpression;

namespace BugReporting {

// The address reports are mailed to.
QString supportAddress();

QString ReportBody();
QString ReportSubject();
// One routine per entry; an empty separator means one line end.
QString stackTrace(const QString &separator);

// The report text the error box builds for its message.
QString reportText(const QString &message);
// One entry of "BugReports.txt" for the report text, stamped with `now`.
QString fileEntry(const QString &report, const QDateTime &now);
// "BugReports.txt" in the session folder.
QString bugReportsFile();

// The "mailto:" link for the address, body and subject (an empty subject
// becomes ReportSubject()).
QString mailtoLink(const QString &address, const QString &body, const QString &subject);
// Builds the link and hands it to the system (SystemOpener).
void Mailto(const QString &address, const QString &body, const QString &subject);

// The error box: "OK", "Send Report", "Save Report". Runs the alert through
// DialogUtils, so a scripted presenter can answer it.
void runErrorBox(const QString &message, QObject *parent);

// Settings whose values are never written into a report: "WebCode",
// "SecurityCode" and every key whose name holds pass, pwd, token, secret or
// apikey (any case).
bool isSecretKey(const QString &key);
// The text with each of the secrets (in any letter case, and
// percent-encoded once or more, whole or in part) replaced by asterisks,
// and with them the user and password part (with a scheme or without:
// "anne:pw@host.example") and the query's, the fragment's and the path
// parameters' values of every address in it ("www.example.org/?token=...",
// "localhost?token=...", "https://.../app;jsessionid=..."), also of an
// address percent-encoded in another; the value after a name that says it
// is a secret ("password=...", "\"api_key\": \"...\"", "password%3D...",
// "<Password>...</Password>"), of an "Authorization" header and of a
// "Bearer" token. Each `keyed` value (a secret too short to mask
// everywhere: key, value) is masked as a word of its own on the lines that
// name its key. The same text masked again stays as it is, and the work
// grows with the text's length, no faster.
QString maskSecrets(const QString &text, const QStringList &secrets,
                    const QList<QPair<QString, QString>> &keyed = {});

// The text with each match of the pattern replaced by `replacement` ("\\1"
// ... "\\9" standing for the captured parts). It fails closed: a line on
// which the pattern gives up (a limit of the expression engine, met by a
// long or tangled text) is left out whole, and a note in its place says
// so. Every mask of a report goes through it.
QString replaceMatches(const QString &text, const QRegularExpression &pattern, const QString &replacement);

} // namespace BugReporting
