// The browser-voting service's client: one SOAP 1.1 call per method, on
// Qt's asynchronous network calls, so no caller ever waits for the network.
//
// Making a call:
//
//     client.call(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), zip}}, this,
//                 [](const WebVoting::CallResult &r) {
//                     if (r.ok())
//                         for (const WebVoting::XmlElement &u : r.root.children)
//                             use(u.attribute(QStringLiteral("UnivName")));
//                 });
//
// The call reads the configuration file (wsHost, wsNameSpace, the optional
// Basic authentication) at that moment, posts the envelope (each parameter's
// UTF-8 text in Base64, lines of 76 characters) and returns at once. `done`
// runs exactly once, later, on the caller's thread, while `context` lives:
// with the reply document parsed, or with the reason it failed. The reply is
// unwrapped and parsed on a worker thread of the client, never on the
// caller's. Every call ends within the time-out (10 s unless set).
// Transport failures, HTTP errors and redirects, malformed envelopes, a
// missing "<method>Response" element, invalid Base64 and a malformed reply
// document all end as NoReply, each with its own Failure and a reason
// (logged, without secrets); an empty result as EmptyReply; a reply document
// whose root carries "Status" as Refused with its "Message" as the error.
// Parameters marked secret (passwords) and the Authorization header are only
// sent over https, or over plain http to a loopback address.
#pragma once

#include "webvoting/webconfig.h"
#include "webvoting/xmltree.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <stop_token>

class QNetworkAccessManager;
class SerialWorker;

namespace WebVoting {

// The text of every call that got no usable reply.
inline constexpr const char *kNoReplyText =
    "Unable to communicate to server, Please check your internet connection connection and then try again";

struct Param
{
    QString name;
    QString value;
    // A password: refused over plain http to another machine.
    bool secret = false;
};

// How much of the reply document a call parses: the whole tree, or only
// the root element (its name and attributes; root.children stays empty), for
// a caller that reads a large document itself from CallResult::bytes and
// treats a document it cannot read as no reply.
enum class ReplyShape { Tree, RootOnly };

struct CallResult
{
    enum class Outcome {
        NotConfigured, // no service address or namespace: nothing was sent
        NoReply,       // no usable reply (transport, time-out, HTTP, envelope, Base64, XML)
        EmptyReply,    // the result element held no text
        Refused,       // the reply document's root carries "Status"
        Ok,
    };
    // What kept a NoReply call from a usable reply.
    enum class Failure {
        None,
        NoConnection, // no connection, or it broke off
        TimedOut,     // no whole reply within the time-out
        HttpError,    // the service answered with an HTTP error status
        LoginRefused, // HTTP 401 or 403: the service's Basic login was refused
        Redirected,   // HTTP 3xx: the service sends the call elsewhere
        TooLarge,     // the reply outgrew the client's bound
        Unreadable,   // the envelope, its result, the Base64 or the reply document
        Untrusted,    // the service's TLS certificate is not trusted
        PlainHttp,    // credentials held back: plain http to another machine
        BadAddress,   // the service address is no http or https URL
        ConfigBroken, // the configuration file exists but cannot be read
    };
    Outcome outcome = Outcome::NoReply;
    Failure failure = Failure::None;
    // Refused: the root's "Message", trimmed; NoReply and EmptyReply:
    // kNoReplyText; otherwise empty.
    QString error;
    // NoReply: the particulars of the failure, without secrets ("HTTP 500
    // Internal Server Error", "Connection refused", "line 1: ...").
    QString reason;
    // The decoded reply document as text, untrimmed (Ok and Refused; with
    // ReplyShape::RootOnly only `bytes` is filled).
    QString document;
    // The same as the decoded bytes (UTF-8).
    QByteArray bytes;
    // The parsed reply document (Ok and Refused).
    XmlElement root;
    // What the call's Digest made of the reply (Ok only).
    std::any digest;
    // The request carried the configuration's Basic login (AuthFlag on):
    // a refused login (LoginRefused) was this login, not a missing one.
    bool basicLogin = false;

    bool ok() const { return outcome == Outcome::Ok; }
    // NoReply: what happened, in words for the action log and the
    // instructor ("the service answered HTTP 500 Internal Server Error").
    QString what() const;
};

// The whole milliseconds until `deadline`, rounded up: a precise timer
// started with them fires once the deadline has passed, never before.
int millisecondsUntil(const QDeadlineTimer &deadline);

// Work on a usable (Ok) reply that a caller wants done off its thread, run
// on the client's worker before `done`: it may read `bytes` and leave what
// it found in `digest`. False, with the reason, makes the call one whose
// reply could not be read (NoReply, Unreadable). It must touch nothing that
// another thread uses, and end soon once `stop` is asked for (the client is
// ending: its XML reads with WebVoting::XmlReading).
using Digest = std::function<bool(CallResult &result, const std::stop_token &stop, QString *why)>;

class Client : public QObject
{
    Q_OBJECT

public:
    explicit Client(QObject *parent = nullptr);
    // Ends at once, whatever a service sent: the reply being read is asked
    // to stop and those queued are not read (their calls' `done` does not
    // run), and the calls under way are aborted.
    ~Client() override;

    // Where the configuration file is; modGeneralFunctions::GetXmlFile by
    // default.
    void setConfigPath(std::function<QString()> path);
    // The configuration file a call would read now.
    QString configPath() const;
    // The bound of every call from its start to its end.
    void setTimeout(int milliseconds);
    int timeout() const { return m_timeout; }
    // Certificate authorities trusted besides the system's (a test's own);
    // certificates are always checked.
    void addCaCertificates(const QList<QSslCertificate> &authorities);

    // Starts one call of `method` (see the header comment). `context` ends
    // the interest in the answer: when it is destroyed first, `done` is not
    // run (with no context, `done` always runs). The call's number, for
    // limitCall.
    quint64 call(const QString &method, const QList<Param> &params, QObject *context,
                 std::function<void(const CallResult &)> done, ReplyShape shape = ReplyShape::Tree,
                 Digest digest = {});
    // The same with the configuration read before (a web session goes on
    // with what it read at its start), not the file as it is now.
    quint64 call(const WebConfig &config, const QString &method, const QList<Param> &params, QObject *context,
                 std::function<void(const CallResult &)> done, ReplyShape shape = ReplyShape::Tree,
                 Digest digest = {});
    // A call still waiting for its reply ends (TimedOut) once `until` has
    // passed, unless its own time-out comes first: never before it, so a
    // bound that several calls share is one instant for all. A later call
    // moves the bound, also later (QDeadlineTimer::Forever leaves only the
    // time-out). Nothing for a call whose reply came.
    void limitCall(quint64 call, QDeadlineTimer until);
    // A call still waiting for its reply ends now (TimedOut): its `done`
    // runs before this returns. Nothing for a call whose reply came.
    void endCall(quint64 call);
    // The configuration file as a call would read it now.
    WebConfig readConfig() const;

    // Calls started and not yet ended.
    int callsInFlight() const { return m_inFlight; }
    // Runs the event loop until every call has ended or `milliseconds`
    // passed; for the program's end, after its windows are gone. A call
    // that a call's `done` starts is waited for too.
    void waitForCalls(int milliseconds);

    // The SOAP envelope of a call (for tests and the stand-in's checks).
    static QByteArray envelope(const QString &method, const QString &nameSpace, const QList<Param> &params);
    // The reply of `method` from an HTTP body: the outcome, never throwing.
    // Once `stop` is asked for, the reading ends soon, as a reply that could
    // not be read.
    static CallResult unwrap(const QString &method, const QByteArray &body, ReplyShape shape = ReplyShape::Tree,
                             const std::stop_token &stop = {});

signals:
    // Every call's end, after its `done` ran.
    void callEnded(const QString &method, WebVoting::CallResult::Outcome outcome);

private:
    // A call whose reply is being unwrapped on the worker.
    struct Pending
    {
        QString method;
        bool watched = false;
        QPointer<QObject> context;
        std::function<void(const CallResult &)> done;
    };

    void finish(const QString &method, bool watched, QObject *context,
                const std::function<void(const CallResult &)> &done, CallResult result);
    // The reply's body, on the worker; the result comes back to finish.
    void unwrapOffThread(Pending pending, QByteArray body, ReplyShape shape, Digest digest);

    QNetworkAccessManager *m_network = nullptr;
    std::function<QString()> m_configPath;
    int m_timeout = 10000;
    int m_inFlight = 0;
    QList<QSslCertificate> m_extraAuthorities;
    QHash<quint64, Pending> m_unwrapping;
    quint64 m_nextJob = 0;

    // The calls waiting for their reply, by number: their deadline.
    struct Waiting;
    QHash<quint64, std::shared_ptr<Waiting>> m_waiting;
    quint64 m_nextCall = 0;

    // One worker thread: replies are unwrapped in the order they came. The
    // client's end asks the one being read to stop, so it never waits for
    // what a service sent.
    std::unique_ptr<SerialWorker> m_worker;
    std::stop_source m_stop;
};

} // namespace WebVoting
