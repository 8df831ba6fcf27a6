#include "scripting/httprequest.h"

#include "scripting/networkstatus.h"
#include "scripting/sandbox.h"
#include "scripting/scriptengine.h"
#include "scripting/scriptwait.h"
#include "support/programstate.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>

#include <zlib.h>

#include <algorithm>

namespace HttpRequest {
namespace {

struct Timings
{
    int attemptLimit = AttemptTimeLimit;
    int retryPause = RetryPause;
};

Timings &timings()
{
    return ProgramState::current().part<Timings>();
}

const QString Masked = QStringLiteral("***");

struct Attempt
{
    int status = 0;     // the HTTP status, 0 when no response came
    int error = 0;      // the transport's error code, 0 when none
    bool tooLarge = false; // the body passed MaxBodyBytes; nothing kept
    bool undecodable = false; // its compressed body did not end whole or expanded too far
    QByteArray location;
    QString body;
};

bool webScheme(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// The encodings a request accepts, each one that this client expands itself:
// Qt's own expanding takes a stream that just stops as if it were whole.
const QByteArray AcceptedEncodings = QByteArrayLiteral("gzip, deflate");

// Whether the body begins as a zlib or a gzip stream does: a zlib header
// (deflate's method, a window zlib allows, its check bits right) or gzip's
// two magic bytes. A raw deflate stream from any encoder begins otherwise:
// its first block is a compressed one, or a stored one whose header byte
// has no bits set beyond the block's type.
bool hasHeader(const QByteArray &body)
{
    if (body.size() < 2)
        return false;
    const auto first = quint8(body.at(0));
    const auto second = quint8(body.at(1));
    if (first == 0x1f && second == 0x8b)
        return true;
    return (first & 0x0f) == Z_DEFLATED && (first >> 4) + 8 <= MAX_WBITS && ((first << 8) | second) % 31 == 0;
}

// The body as it was before the server compressed it, into `out`. False
// when the stream does not end whole (cut short, damaged, followed by
// bytes that are no stream), would expand past MaxBodyBytes, or is in an
// encoding this client did not ask for. gzip may come as several members
// one after the other. "deflate" is meant as a zlib stream, but many servers
// send the raw deflate stream without zlib's header and check, and browsers
// take both: so does this client, by the header. A raw stream has no check
// of its own, so only damage to its structure shows; and it is one stream,
// with nothing after its end.
bool expanded(const QByteArray &body, const QByteArray &contentEncoding, QByteArray &out)
{
    const QByteArray encoding = contentEncoding.trimmed().toLower();
    if (encoding.isEmpty() || encoding == "identity") {
        out = body;
        return true;
    }
    if (encoding != "gzip" && encoding != "x-gzip" && encoding != "deflate")
        return false;
    out.clear();
    // Nothing was compressed, so nothing was cut.
    if (body.isEmpty())
        return true;
    const bool raw = encoding == "deflate" && !hasHeader(body);
    z_stream stream{};
    // Negative: a raw stream. 32 added: a gzip or a zlib header, whichever
    // comes.
    if (inflateInit2(&stream, raw ? -MAX_WBITS : MAX_WBITS + 32) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    stream.avail_in = uInt(body.size());
    constexpr qsizetype Step = 64 * 1024;
    bool whole = false;
    for (;;) {
        const qsizetype had = out.size();
        out.resize(had + Step);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + had);
        stream.avail_out = uInt(Step);
        const int result = inflate(&stream, Z_NO_FLUSH);
        out.resize(had + Step - qsizetype(stream.avail_out));
        if (out.size() > MaxBodyBytes)
            break;
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) {
                whole = true;
                break;
            }
            if (raw)
                break;
            // Another member follows, or bytes that are none (found on the
            // next step).
            if (inflateReset(&stream) != Z_OK)
                break;
            continue;
        }
        // Z_BUF_ERROR with all input taken: the stream stopped before its end.
        if (result != Z_OK)
            break;
    }
    inflateEnd(&stream);
    if (!whole)
        out.clear();
    return whole;
}

QString decodeBody(const QByteArray &bytes, const QByteArray &contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = charset.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        QStringDecoder decoder(m.captured(1).toLatin1().constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

Attempt attempt(const QUrl &url)
{
    Attempt a;
    QNetworkAccessManager client;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Named here, the encodings are left to expanded() below: Qt expands
    // only what it announced itself.
    request.setRawHeader("Accept-Encoding", AcceptedEncodings);
    QNetworkReply *reply = client.get(request);
    // Stopped as soon as the announced or the received size passes the
    // limit, so a huge reply never sits in memory whole.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &a](qint64 received, qint64 total) {
        if (!a.tooLarge && (received > MaxBodyBytes || total > MaxBodyBytes)) {
            a.tooLarge = true;
            reply->abort();
        }
    });
    const bool done = reply->isFinished() || ScriptWait::until(reply, &QNetworkReply::finished, timings().attemptLimit);
    if (a.tooLarge)
        return a;
    if (!done) {
        reply->abort();
        a.error = QNetworkReply::TimeoutError;
        return a;
    }
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError e = reply->error();
    // A status is an answer; an error of the transport (below the HTTP
    // statuses Qt also reports as errors) is a failure even after one, as
    // when the connection breaks in the middle of the body.
    if (a.status == 0 || (e > QNetworkReply::NoError && e < QNetworkReply::ProxyConnectionRefusedError))
        a.error = e == QNetworkReply::NoError ? int(QNetworkReply::UnknownNetworkError) : int(e);
    a.location = reply->rawHeader("Location");
    // Only a page that is taken is expanded; what the size check above
    // counted is the compressed body.
    if (a.status == 200 && a.error == 0) {
        QByteArray bytes;
        if (!expanded(reply->readAll(), reply->rawHeader("Content-Encoding"), bytes)) {
            a.undecodable = true;
            return a;
        }
        a.body = decodeBody(bytes, reply->rawHeader("Content-Type"));
    }
    return a;
}

QString statusText(const QUrl &url, int status)
{
    return (url.scheme() == QLatin1String("https") ? QStringLiteral("Error: Recieved HTTPS status ")
                                                    : QStringLiteral("Error: Recieved HTTP status "))
           + QString::number(status);
}

} // namespace

QString get(const QString &url, qint32 retries)
{
    if (!Seam<NetworkStatus>::get().online())
        return QStringLiteral("Error: No network connection");

    QUrl current(url.trimmed());
    int redirects = 0;
    retries = std::min(retries, MaxRetries);
    for (;;) {
        Sandbox::debugLog(2, QStringLiteral("HTTPRequest\t") + maskedUrl(current.toString()));
        // Anything but the web (file:, data: ...) would let a script, or a
        // server's redirect, read what it should not.
        if (!current.isValid() || !webScheme(current))
            return QStringLiteral("Error: Recieved TCP error code %1").arg(int(QNetworkReply::ProtocolUnknownError));

        const Attempt a = attempt(current);
        if (a.tooLarge)
            return QStringLiteral("Error: Reply larger than %1 MB").arg(MaxBodyBytes / (1024 * 1024));
        if (a.undecodable)
            return QStringLiteral("Error: Compressed reply damaged or larger than %1 MB when expanded")
                .arg(MaxBodyBytes / (1024 * 1024));
        if ((a.status == 301 || a.status == 302 || a.status == 303) && !a.location.isEmpty()) {
            const QUrl next = current.resolved(QUrl::fromEncoded(a.location));
            if (++redirects > MaxRedirects)
                return QStringLiteral("Error: Too many redirects");
            if (current.scheme() == QLatin1String("https") && next.scheme() != QLatin1String("https"))
                return QStringLiteral("Error: Redirect from HTTPS to a less secure address refused");
            current = next;
            continue;
        }
        if (a.status != 200 || a.error != 0) {
            if (retries > 0 && !ScriptEngine::pastBudget()) {
                --retries;
                ScriptWait::pause(timings().retryPause);
                continue;
            }
            if (a.error != 0)
                return QStringLiteral("Error: Recieved TCP error code %1").arg(a.error);
            return statusText(current, a.status);
        }
        return a.body;
    }
}

QString maskedUrl(const QString &url)
{
    QUrl u(url);
    if (!u.isValid())
        return QStringLiteral("(an address that could not be read)");
    if (!u.userInfo().isEmpty())
        u.setUserInfo(Masked);
    if (u.hasQuery()) {
        QStringList items;
        for (const QString &item : u.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
            const qsizetype eq = item.indexOf(QLatin1Char('='));
            if (eq < 0)
                items << (item.isEmpty() ? item : Masked);
            else
                items << item.left(eq + 1) + Masked;
        }
        u.setQuery(items.join(QLatin1Char('&')), QUrl::StrictMode);
    }
    return u.toString();
}

void setTimings(int attemptLimit, int retryPause)
{
    timings().attemptLimit = attemptLimit;
    timings().retryPause = retryPause;
}

} // namespace HttpRequest
