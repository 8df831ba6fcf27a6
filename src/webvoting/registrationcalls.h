// What the instructor registration window needs of the browser-voting client:
// the saved login of its configuration file, and the three web-service calls,
// asked on the window thread and answered later on the same thread. The
// composition root gives the window an implementation on the client; tests
// give it canned answers.
#pragma once

#include "webvoting/xmltree.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Registration {

// What came back from one call.
struct Answer
{
    enum Outcome {
        NotConfigured, // no service address or namespace: nothing was sent
        NoReply,       // no connection, or no reply within the time-out
        Malformed,     // the service answered, but not with a readable reply (one that is no
                       // SOAP, Base64 or XML, or is too large)
        HttpStatus,    // the service answered with an HTTP status that carries no reply (an
                       // error, a refused login, a redirect)
        Empty,         // the reply element held no text
        Document,      // `document` holds the decoded reply document
        Insecure,      // the password was held back: plain http to another machine
        Untrusted,     // the service's certificate is not trusted
        Misconfigured, // the configuration file cannot be read or names no usable address
    };
    Outcome outcome = NoReply;
    QString document;
    // Malformed, HttpStatus, Untrusted, Misconfigured: what happened, in
    // words ("HTTP 500 Internal Server Error"), or empty.
    QString reason;
    // Document: the reply document as the client read it on its worker, so
    // that the window need not read it again; nothing when it was not read
    // there (canned answers).
    std::optional<WebVoting::XmlElement> root;
};

class Calls
{
public:
    using Done = std::function<void(const Answer &)>;
    virtual ~Calls() = default;

    // Each call answers exactly once, never before it returns, on the thread
    // that asked, unless `context` is destroyed first (then never).
    virtual void fetchUniversities(const QString &zipCode, QObject *context, Done done) = 0;
    virtual void fetchCourseDetails(const QString &email, const QString &password, QObject *context,
                                    Done done) = 0;
    virtual void registerInstructor(const QString &payload, const QString &email, const QString &password,
                                    QObject *context, Done done) = 0;

    // The login saved in the configuration file (empty texts when none).
    virtual QString savedEmail() = 0;
    virtual QString savedPassword() = 0;
    // The configuration offers remote bases (the window's extra check box).
    virtual bool offersRemoteBases() = 0;
    // Stores the login after a successful registration; false when it could
    // not be written, with the reason (no secrets in it) in `why`.
    virtual bool saveLogin(const QString &email, const QString &password, QString &why) = 0;
};

} // namespace Registration
