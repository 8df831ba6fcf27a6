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
// with the reply document parsed, or with the reason it failed. Every call
// ends within the time-out (10 s unless set). Transport failures, HTTP
// errors, malformed envelopes, a missing "<method>Response" element, invalid
// Base64 and a malformed reply document all end as NoReply (logged, without
// secrets); an empty result as EmptyReply; a reply document whose root
// carries "Status" as Refused with its "Message" as the error. Parameters
// marked secret (passwords) and the Authorization header are only sent over
// https, or over plain http to a loopback address.
#pragma once

#include "webvoting/xmltree.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>

#include <functional>

class QNetworkAccessManager;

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
    Outcome outcome = Outcome::NoReply;
    // Refused: the root's "Message", trimmed; NoReply and EmptyReply:
    // kNoReplyText; otherwise empty.
    QString error;
    // The decoded reply document as text, untrimmed (Ok and Refused; with
    // ReplyShape::RootOnly only `bytes` is filled).
    QString document;
    // The same as the decoded bytes (UTF-8).
    QByteArray bytes;
    // The parsed reply document (Ok and Refused).
    XmlElement root;

    bool ok() const { return outcome == Outcome::Ok; }
};

class Client : public QObject
{
    Q_OBJECT

public:
    explicit Client(QObject *parent = nullptr);
    ~Client() override;

    // Where the configuration file is; modGeneralFunctions::GetXmlFile by
    // default.
    void setConfigPath(std::function<QString()> path);
    // The bound of every call from its start to its end.
    void setTimeout(int milliseconds);
    int timeout() const { return m_timeout; }
    // Certificate authorities trusted besides the system's (a test's own);
    // certificates are always checked.
    void addCaCertificates(const QList<QSslCertificate> &authorities);

    // Starts one call of `method` (see the header comment). `context` ends
    // the interest in the answer: when it is destroyed first, `done` is not
    // run (with no context, `done` always runs).
    void call(const QString &method, const QList<Param> &params, QObject *context,
              std::function<void(const CallResult &)> done, ReplyShape shape = ReplyShape::Tree);

    // Calls started and not yet ended.
    int callsInFlight() const { return m_inFlight; }
    // Runs the event loop until every call has ended or `milliseconds`
    // passed; for the program's end, after its windows are gone.
    void waitForCalls(int milliseconds);

    // The SOAP envelope of a call (for tests and the stand-in's checks).
    static QByteArray envelope(const QString &method, const QString &nameSpace, const QList<Param> &params);
    // The reply of `method` from an HTTP body: the outcome, never throwing.
    static CallResult unwrap(const QString &method, const QByteArray &body, ReplyShape shape = ReplyShape::Tree);

signals:
    // Every call's end, for the composition root's failure marker.
    void callEnded(const QString &method, WebVoting::CallResult::Outcome outcome);

private:
    void finish(const QString &method, bool watched, QObject *context,
                const std::function<void(const CallResult &)> &done, CallResult result);

    QNetworkAccessManager *m_network = nullptr;
    std::function<QString()> m_configPath;
    int m_timeout = 10000;
    int m_inFlight = 0;
    QList<QSslCertificate> m_extraAuthorities;
};

} // namespace WebVoting
