#include "webvoting/webclient.h"

#include "support/logfileutils.h"
#include "support/serialworker.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webconfig.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <limits>
#include <utility>

namespace WebVoting {
namespace {

// A reply larger than this is no reply of the service (12,000 votes are
// well under 2 MB).
constexpr qint64 kMaxReplyBytes = 32 << 20;

bool isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

CallResult noReply(CallResult::Failure failure, const QString &why)
{
    CallResult r;
    r.outcome = CallResult::Outcome::NoReply;
    r.failure = failure;
    r.error = QString::fromLatin1(kNoReplyText);
    r.reason = why;
    return r;
}

// What went wrong with a reply that ended, before its body is looked at;
// nothing when the body is the answer.
struct Watch
{
    bool tooLarge = false;
    bool timedOut = false;
    QStringList sslErrors;
    // The time the call was given in all, from its start.
    qint64 boundMs = 0;
};

std::optional<CallResult> transportFailure(QNetworkReply *reply, const Watch &watch)
{
    using Failure = CallResult::Failure;
    if (watch.tooLarge)
        return noReply(Failure::TooLarge, QString());
    if (watch.timedOut || reply->error() == QNetworkReply::TimeoutError)
        return noReply(Failure::TimedOut, QStringLiteral("%1 ms").arg(watch.boundMs));
    if (!watch.sslErrors.isEmpty() || reply->error() == QNetworkReply::SslHandshakeFailedError)
        return noReply(Failure::Untrusted,
                       watch.sslErrors.isEmpty() ? reply->errorString() : watch.sslErrors.join(QStringLiteral("; ")));
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString phrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    const QString http = phrase.isEmpty() ? QStringLiteral("HTTP %1").arg(status)
                                          : QStringLiteral("HTTP %1 %2").arg(status).arg(phrase);
    if (status == 401 || status == 403)
        return noReply(Failure::LoginRefused, http);
    if (status >= 300 && status < 400) {
        // Whatever its body holds, a redirect is no answer; the address it
        // names is told without its query, which may carry a token.
        const QUrl to = reply->header(QNetworkRequest::LocationHeader).toUrl();
        if (to.isEmpty())
            return noReply(Failure::Redirected, http);
        return noReply(Failure::Redirected,
                       http + QStringLiteral(" to ")
                           + to.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
    }
    if (status != 0 && (status < 200 || status >= 300))
        return noReply(Failure::HttpError, http);
    if (reply->error() != QNetworkReply::NoError)
        return noReply(Failure::NoConnection, reply->errorString());
    return std::nullopt;
}

} // namespace

struct Client::Waiting
{
    QElapsedTimer started;
    // When it ends unanswered: its time-out, or a bound set since; the
    // timer that ends it then, precise, so it ends neither before the bound
    // nor long after.
    QDeadlineTimer timesOut;
    QDeadlineTimer until;
    QPointer<QTimer> deadline;
    QPointer<QNetworkReply> reply;
    std::shared_ptr<Watch> watch;
};

int millisecondsUntil(const QDeadlineTimer &deadline)
{
    const qint64 ns = std::max<qint64>(0, deadline.remainingTimeNSecs());
    return int(std::min<qint64>((ns + 999999) / 1000000, std::numeric_limits<int>::max()));
}

QString CallResult::what() const
{
    const auto with = [this](const char *text) { return QString::fromUtf8(text).arg(reason); };
    switch (failure) {
    case Failure::None:
        return QString();
    case Failure::NoConnection:
        return with("no reply (%1)");
    case Failure::TimedOut:
        return with("no whole reply within %1");
    case Failure::HttpError:
        return with("the service answered %1");
    case Failure::LoginRefused:
        return with("the service refused the login (%1)");
    case Failure::Redirected:
        return with("the service redirected the call (%1)");
    case Failure::TooLarge:
        return QStringLiteral("the reply was larger than %1 MB and was dropped").arg(kMaxReplyBytes >> 20);
    case Failure::Unreadable:
        return with("the reply could not be read (%1)");
    case Failure::Untrusted:
        return with("the service's certificate is not trusted (%1)");
    case Failure::PlainHttp:
        return QStringLiteral("credentials are not sent over plain http to another machine");
    case Failure::BadAddress:
        return QStringLiteral("the service address is no http or https URL");
    case Failure::ConfigBroken:
        return with("the configuration file cannot be read: %1");
    }
    return QString();
}

Client::Client(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_configPath([] { return modGeneralFunctions::GetXmlFile(); })
    , m_worker(std::make_unique<SerialWorker>())
{
    // A redirect could carry the credentials elsewhere; the service never
    // redirects.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

Client::~Client()
{
    // The replies still queued are not read, and the one being read stops
    // at its next token or piece: the worker ends at once, whatever a
    // service sent, and what it hands back goes with it.
    m_stop.request_stop();
    m_worker->dropQueued();
    m_worker.reset();
}

void Client::setConfigPath(std::function<QString()> path)
{
    m_configPath = std::move(path);
}

QString Client::configPath() const
{
    return m_configPath ? m_configPath() : QString();
}

void Client::addCaCertificates(const QList<QSslCertificate> &authorities)
{
    m_extraAuthorities += authorities;
    // A connection made before trusted the old set.
    m_network->clearConnectionCache();
}

void Client::setTimeout(int milliseconds)
{
    m_timeout = std::max(1, milliseconds);
}

QByteArray Client::envelope(const QString &method, const QString &nameSpace, const QList<Param> &params)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    const QString soap = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
    const QString xsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
    const QString xsd = QStringLiteral("http://www.w3.org/2001/XMLSchema");
    w.writeStartDocument();
    w.writeNamespace(soap, QStringLiteral("soap"));
    w.writeNamespace(xsi, QStringLiteral("xsi"));
    w.writeNamespace(xsd, QStringLiteral("xsd"));
    w.writeStartElement(soap, QStringLiteral("Envelope"));
    w.writeStartElement(soap, QStringLiteral("Body"));
    w.writeDefaultNamespace(nameSpace);
    w.writeStartElement(nameSpace, method);
    for (const Param &p : params) {
        w.writeStartElement(nameSpace, p.name);
        w.writeAttribute(xsi, QStringLiteral("type"), QStringLiteral("xsd:string"));
        w.writeCharacters(QString::fromLatin1(base64Lines(p.value.toUtf8())));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

namespace {

// The text of the first element inside `<method>Response` (its child
// elements' text included), read as a stream and kept as the Base64 it
// must be: one byte a character, white space left out, a character outside
// Latin-1 as "?", which no Base64 holds. The envelope of a large reply is
// never built as a tree, nor its text copied as a whole string. Nothing,
// with the reason, when the envelope is not well-formed or lacks the
// element.
std::optional<QByteArray> resultBase64(const QString &method, const QByteArray &body, const std::stop_token &stop,
                                       QString *why)
{
    const QString response = method + QStringLiteral("Response");
    XmlReading reading;
    QXmlStreamReader &reader = reading.reader();
    if (const XmlProblem problem = reading.open(body, why, stop); problem != XmlProblem::None) {
        if (problem == XmlProblem::DocumentType)
            *why = QStringLiteral("a document type declaration in the envelope");
        return std::nullopt;
    }
    std::optional<QByteArray> content;
    int insideResponse = 0; // depth inside the response element, 0 outside
    int insideResult = 0;   // depth inside the result element, 0 outside
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reading.readNext(stop);
        if (token == QXmlStreamReader::DTD) {
            *why = QStringLiteral("a document type declaration in the envelope");
            return std::nullopt;
        }
        // The reader keeps every open element: a bound on the nesting keeps
        // a hostile envelope from costing the memory it asks for.
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxXmlDepth) {
            *why = QStringLiteral("elements nested deeper than %1 levels").arg(kMaxXmlDepth);
            return std::nullopt;
        }
        if (token == QXmlStreamReader::EndElement)
            --depth;
        if (insideResult > 0) {
            if (token == QXmlStreamReader::Characters) {
                const QStringView text = reader.text();
                QByteArray &out = *content;
                const qsizetype was = out.size();
                out.resize(was + text.size());
                char *to = out.data() + was;
                for (const QChar c : text) {
                    const char16_t u = c.unicode();
                    if (u == u' ' || u == u'\n' || u == u'\r' || u == u'\t')
                        continue;
                    *to++ = u <= 0xFF ? char(u) : '?';
                }
                out.truncate(to - out.constData());
            } else if (token == QXmlStreamReader::StartElement) {
                ++insideResult;
            } else if (token == QXmlStreamReader::EndElement) {
                --insideResult;
            }
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (insideResponse == 0 && !content && reader.name() == response) {
                insideResponse = 1;
                content = QByteArray();
            } else if (insideResponse == 1) {
                // The first element inside it holds the result.
                content->reserve(body.size());
                insideResult = 1;
                insideResponse = 2;
            }
        } else if (token == QXmlStreamReader::EndElement && insideResponse > 0 && reader.name() == response) {
            insideResponse = 0;
        }
    }
    if (reader.error() == QXmlStreamReader::CustomError) {
        // Stopped (XmlReading::readNext): no fault of the envelope.
        *why = reader.errorString();
        return std::nullopt;
    }
    if (reader.hasError()) {
        *why = QStringLiteral("malformed envelope (line %1: %2)").arg(reader.lineNumber()).arg(reader.errorString());
        return std::nullopt;
    }
    if (!content) {
        *why = QStringLiteral("no %1 element").arg(response);
        return std::nullopt;
    }
    return content;
}

// The root element alone: its name and attributes.
std::optional<XmlElement> rootElement(const QByteArray &document, const std::stop_token &stop, QString *why,
                                      XmlProblem *problem)
{
    XmlReading reading;
    QXmlStreamReader &reader = reading.reader();
    *problem = reading.open(document, why, stop);
    if (*problem != XmlProblem::None)
        return std::nullopt;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reading.readNext(stop);
        if (token == QXmlStreamReader::DTD) {
            *problem = XmlProblem::DocumentType;
            *why = QStringLiteral("a document type declaration is not accepted");
            return std::nullopt;
        }
        if (token == QXmlStreamReader::StartElement) {
            XmlElement root;
            root.name = reader.name().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                root.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            return root;
        }
    }
    *problem = reader.error() == QXmlStreamReader::CustomError ? XmlProblem::Stopped : XmlProblem::NotWellFormed;
    *why = reader.hasError() ? reader.errorString() : QStringLiteral("no root element");
    return std::nullopt;
}

// Why a reply document was not read, in words: one that is not well-formed
// is malformed; a well-formed one refused for what reading it would cost
// says what it has, as the configuration file's reader says it.
QString replyDocumentUnread(XmlProblem problem, const QString &error)
{
    switch (problem) {
    case XmlProblem::DocumentType:
        return QStringLiteral("the reply document has a document type declaration, which Tallix does not accept");
    case XmlProblem::TooDeep:
        return QStringLiteral("the reply document's elements are nested deeper than %1 levels").arg(kMaxXmlDepth);
    case XmlProblem::TooManyAttributes:
    case XmlProblem::TooManyNamespaces:
    case XmlProblem::SharedLocalNames:
    case XmlProblem::TooLarge:
        return QStringLiteral("the reply document has ") + error;
    case XmlProblem::Stopped:
        return error;
    case XmlProblem::None:
    case XmlProblem::NotWellFormed:
    case XmlProblem::NoRoot:
        break;
    }
    return QStringLiteral("malformed reply document (%1)").arg(error);
}

} // namespace

CallResult Client::unwrap(const QString &method, const QByteArray &body, ReplyShape shape,
                          const std::stop_token &stop)
{
    using Failure = CallResult::Failure;
    QString error;
    std::optional<QByteArray> text = resultBase64(method, body, stop, &error);
    if (!text)
        return noReply(Failure::Unreadable, error);
    if (text->isEmpty()) {
        CallResult r;
        r.outcome = CallResult::Outcome::EmptyReply;
        r.error = QString::fromLatin1(kNoReplyText);
        return r;
    }
    // Decoded where it stands: a large reply is not held twice while its
    // document is read.
    auto decoded = QByteArray::fromBase64Encoding(std::move(*text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return noReply(Failure::Unreadable, QStringLiteral("the result is no Base64"));
    CallResult r;
    r.bytes = std::move(decoded.decoded);
    std::optional<XmlElement> root;
    XmlProblem problem = XmlProblem::None;
    if (shape == ReplyShape::Tree) {
        r.document = QString::fromUtf8(r.bytes);
        root = parseXml(r.bytes.trimmed(), &error, &problem, stop);
    } else {
        root = rootElement(r.bytes, stop, &error, &problem);
    }
    if (!root && stop.stop_requested())
        return noReply(Failure::Unreadable, error);
    if (!root)
        return noReply(Failure::Unreadable, replyDocumentUnread(problem, error));
    r.root = *root;
    if (r.root.hasAttribute(QStringLiteral("Status"))) {
        r.outcome = CallResult::Outcome::Refused;
        r.error = r.root.attribute(QStringLiteral("Message")).trimmed();
    } else {
        r.outcome = CallResult::Outcome::Ok;
    }
    return r;
}

void Client::finish(const QString &method, bool watched, QObject *context,
                    const std::function<void(const CallResult &)> &done, CallResult result)
{
    --m_inFlight;
    if (result.outcome == CallResult::Outcome::NoReply) {
        LogFileUtils::LogAction(QStringLiteral("Browser-voting call %1 failed: %2").arg(method, result.what()));
    } else if (result.outcome == CallResult::Outcome::EmptyReply) {
        LogFileUtils::LogAction(QStringLiteral("Browser-voting call %1: empty reply").arg(method));
    } else if (result.outcome == CallResult::Outcome::Refused) {
        // Any Status marks a failure of the class-meeting calls, but the
        // registration reads only "FAIL" as a refusal: the log says what the
        // service said, and "refused" only where it did.
        const QString status = result.root.attribute(QStringLiteral("Status")).trimmed();
        if (status.compare(QLatin1String("FAIL"), Qt::CaseInsensitive) == 0)
            LogFileUtils::LogAction(QStringLiteral("Browser-voting call %1 refused: %2").arg(method, result.error));
        else
            LogFileUtils::LogAction(QStringLiteral("Browser-voting call %1 answered with Status \"%2\": %3")
                                        .arg(method, status, result.error));
    }
    const CallResult::Outcome outcome = result.outcome;
    const QPointer<Client> self(this);
    if (done && (!watched || context))
        done(result);
    // After `done`: a call it started is already in flight for whoever waits
    // for the calls to end (unless `done` ended the client).
    if (self)
        emit callEnded(method, outcome);
}

WebConfig Client::readConfig() const
{
    return readWebConfig(configPath());
}

quint64 Client::call(const QString &method, const QList<Param> &params, QObject *context,
                     std::function<void(const CallResult &)> done, ReplyShape shape, Digest digest)
{
    return call(readConfig(), method, params, context, std::move(done), shape, std::move(digest));
}

quint64 Client::call(const WebConfig &config, const QString &method, const QList<Param> &params, QObject *context,
                     std::function<void(const CallResult &)> done, ReplyShape shape, Digest digest)
{
    using Failure = CallResult::Failure;
    ++m_inFlight;
    const quint64 id = ++m_nextCall;
    QPointer<QObject> guard(context);
    const bool watched = context != nullptr;
    // Every outcome reaches `done` from the event loop, never from inside
    // this function, so callers see one order whatever happens.
    auto deliver = [this, method, watched, guard, done](CallResult result) {
        QTimer::singleShot(0, this, [this, method, watched, guard, done, result] {
            finish(method, watched, guard.data(), done, result);
        });
    };

    if (!config.problem.isEmpty()) {
        deliver(noReply(Failure::ConfigBroken, config.problem));
        return id;
    }
    if (config.host.isEmpty() || config.nameSpace.isEmpty()) {
        CallResult r;
        r.outcome = CallResult::Outcome::NotConfigured;
        deliver(r);
        return id;
    }
    const QUrl url(config.host);
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || (!secure && url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)) {
        deliver(noReply(Failure::BadAddress, QString()));
        return id;
    }
    bool carriesSecret = config.authFlag;
    for (const Param &p : params)
        carriesSecret = carriesSecret || (p.secret && !p.value.isEmpty());
    if (carriesSecret && !secure && !isLoopback(url)) {
        deliver(noReply(Failure::PlainHttp, QString()));
        return id;
    }

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/xml; charset=utf-8"));
    if (secure && !m_extraAuthorities.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraAuthorities);
        request.setSslConfiguration(tls);
    }
    if (config.authFlag) {
        // One unbroken line: a header cannot hold the MIME line breaks.
        request.setRawHeader("Authorization",
                             "Basic " + (config.authUser + QLatin1Char(':') + config.authPassword).toUtf8().toBase64());
    }
    QNetworkReply *reply = m_network->post(request, envelope(method, config.nameSpace, params));
    auto watch = std::make_shared<Watch>();
    watch->boundMs = m_timeout;
    // One time-out bounds the whole call, so a service that trickles still
    // ends in time; Qt's own transfer time-out is left off, as its coarse
    // timer would end a call before its bound.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, reply, [reply, watch] {
        watch->timedOut = true;
        reply->abort();
    });
    auto waiting = std::make_shared<Waiting>();
    waiting->started.start();
    waiting->timesOut = QDeadlineTimer(m_timeout, Qt::PreciseTimer);
    waiting->until = waiting->timesOut;
    deadline->start(millisecondsUntil(waiting->until));
    waiting->deadline = deadline;
    waiting->reply = reply;
    waiting->watch = watch;
    m_waiting.insert(id, waiting);
    connect(reply, &QNetworkReply::readyRead, reply, [reply, watch] {
        if (reply->bytesAvailable() > kMaxReplyBytes) {
            watch->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::sslErrors, reply, [watch](const QList<QSslError> &errors) {
        for (const QSslError &e : errors)
            watch->sslErrors.append(e.errorString());
    });
    connect(reply, &QNetworkReply::finished, this,
            [this, id, reply, method, watched, guard, done, shape, digest, watch, basicLogin = config.authFlag] {
                reply->deleteLater();
                m_waiting.remove(id);
                if (std::optional<CallResult> failed = transportFailure(reply, *watch)) {
                    failed->basicLogin = basicLogin;
                    finish(method, watched, guard.data(), done, *failed);
                    return;
                }
                QByteArray body = reply->readAll();
                // A connection that broke off can end without an error; a
                // body shorter than its stated length was cut short (a
                // compressed one is stated by its compressed length).
                const QVariant stated = reply->header(QNetworkRequest::ContentLengthHeader);
                if (stated.isValid() && reply->rawHeader("Content-Encoding").isEmpty()
                    && body.size() < stated.toLongLong()) {
                    finish(method, watched, guard.data(), done,
                           noReply(CallResult::Failure::NoConnection,
                                   QStringLiteral("the connection broke off after %1 of %2 bytes")
                                       .arg(body.size())
                                       .arg(stated.toLongLong())));
                    return;
                }
                unwrapOffThread(Pending{method, watched, guard, done}, std::move(body), shape, digest);
            });
    return id;
}

void Client::limitCall(quint64 call, QDeadlineTimer until)
{
    const std::shared_ptr<Waiting> waiting = m_waiting.value(call);
    if (!waiting || !waiting->deadline)
        return;
    // Never past its own time-out; a bound may move later than one set
    // before (or be lifted), as long as it has not ended the call.
    if (waiting->timesOut < until)
        until = waiting->timesOut;
    if (until == waiting->until)
        return;
    waiting->until = until;
    const int milliseconds = millisecondsUntil(until);
    waiting->watch->boundMs = waiting->started.elapsed() + milliseconds;
    waiting->deadline->start(milliseconds);
}

void Client::endCall(quint64 call)
{
    const std::shared_ptr<Waiting> waiting = m_waiting.value(call);
    if (!waiting || !waiting->reply)
        return;
    waiting->watch->timedOut = true;
    waiting->watch->boundMs = waiting->started.elapsed();
    // Ends the reply at once: its end, and the call's, run before this
    // returns.
    waiting->reply->abort();
}

void Client::unwrapOffThread(Pending pending, QByteArray body, ReplyShape shape, Digest digest)
{
    const quint64 id = ++m_nextJob;
    const QString method = pending.method;
    m_unwrapping.insert(id, std::move(pending));
    // The job touches nothing of this object; the result comes back to it
    // on the window thread.
    m_worker->postThen([this, id, method, body = std::move(body), shape, digest = std::move(digest),
                        stop = m_stop.get_token()]() -> SerialWorker::Then {
        CallResult result = unwrap(method, body, shape, stop);
        QString why;
        if (result.ok() && digest && !digest(result, stop, &why))
            result = noReply(CallResult::Failure::Unreadable, why);
        return [this, id, result = std::move(result)]() mutable {
            const Pending p = m_unwrapping.take(id);
            finish(p.method, p.watched, p.context.data(), p.done, std::move(result));
        };
    });
}

void Client::waitForCalls(int milliseconds)
{
    // Called on the window thread at the program's end, once the windows
    // are closed: the calls still under way end within their own time-out,
    // and the event loop runs while they do.
    if (m_inFlight == 0)
        return;
    QEventLoop loop;
    connect(this, &Client::callEnded, &loop, [this, &loop] {
        if (m_inFlight == 0)
            loop.quit();
    });
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace WebVoting
