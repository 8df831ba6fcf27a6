// Web requests against servers on the loopback interface that this test
// runs: a page, redirect chains and loops, a secure server that redirects
// to plain http, server errors with retries, a server that never answers,
// a port nobody listens on, and what the debug log shows of the address.
#include "scriptingfixture.h"

#include "scripting/httprequest.h"
#include "scripting/scriptengine.h"

#include <QFile>
#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(TALLIX_SCRIPTING_DATA "/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An answer: a whole HTTP response, or none (the server keeps the
// connection open and says nothing), sent after `delayMs`.
struct Answer
{
    QByteArray response;
    int delayMs = 0;
};

Answer page(int status, const QByteArray &body, const QByteArray &headers = {})
{
    return {QByteArray("HTTP/1.1 ") + QByteArray::number(status) + " Status\r\n" + headers
                + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

Answer redirect(int status, const QByteArray &location)
{
    return page(status, {}, "Location: " + location + "\r\n");
}

// The bytes as one gzip member: qCompress's deflate stream between a gzip
// header and a trailer of the CRC-32 and the length. A wrong CRC makes a
// damaged member.
QByteArray gzipped(const QByteArray &bytes, bool damaged = false)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char b : bytes)
        crc = table[(crc ^ quint8(b)) & 0xffu] ^ (crc >> 8);
    crc = ~crc ^ (damaged ? 1u : 0u);
    // qCompress: a 4-byte length, then zlib's 2-byte header, the deflate
    // stream and a 4-byte Adler-32.
    const QByteArray zlib = qCompress(bytes, 9);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10);
    out += zlib.mid(6, zlib.size() - 10);
    for (const quint32 word : {crc, quint32(bytes.size())})
        for (int shift = 0; shift < 32; shift += 8)
            out += char((word >> shift) & 0xffu);
    return out;
}

// The bytes as a zlib stream, as HTTP's "deflate" names it: qCompress's
// output without its 4-byte length.
QByteArray deflated(const QByteArray &bytes)
{
    return qCompress(bytes, 9).mid(4);
}

// The raw deflate stream that many servers send as "deflate": the zlib
// stream without its 2-byte header and its 4-byte check.
QByteArray rawDeflated(const QByteArray &bytes)
{
    const QByteArray zlib = deflated(bytes);
    return zlib.mid(2, zlib.size() - 6);
}

// Text that compresses about as well as a page does, the same each time.
QByteArray prose(qsizetype size)
{
    static const char *const words[] = {"vote ", "remote ", "question ", "answer ", "class ", "chart ", "A ", "B ",
                                        "the ", "of ", "42 ", "session\n"};
    QByteArray out;
    quint32 seed = 11;
    while (out.size() < size) {
        seed = seed * 1664525u + 1013904223u;
        out += words[(seed >> 8) % (sizeof(words) / sizeof(words[0]))];
    }
    return out.left(size);
}

// A small HTTP server: answers each request by its path, counts them, and
// closes the connection after each answer.
class LoopbackServer : public QObject
{
public:
    using Routes = std::function<Answer(const QString &path)>;

    explicit LoopbackServer(std::unique_ptr<QTcpServer> server, Routes routes)
        : m_server(std::move(server))
        , m_routes(std::move(routes))
    {
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        EXPECT_TRUE(m_server->listen(QHostAddress::LocalHost));
    }

    QString url(const QString &path, const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_server->serverPort()).arg(path);
    }
    int hits(const QString &path) const { return m_hits.value(path); }
    // A header of the last request for the path (its name in lower case).
    QByteArray header(const QString &path, const QByteArray &name) const
    {
        for (const QByteArray &line : m_requests.value(path).split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name)
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
    int allHits() const
    {
        int n = 0;
        for (int h : m_hits)
            n += h;
        return n;
    }

private:
    void serve(QTcpSocket *socket)
    {
        socket->setParent(this);
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            if (!received->contains("\r\n\r\n"))
                return;
            const QList<QByteArray> request = received->left(received->indexOf("\r\n")).split(' ');
            const QString path = request.size() > 1 ? QString::fromLatin1(request.at(1)) : QString();
            m_requests[path] = received->left(received->indexOf("\r\n\r\n"));
            received->clear();
            ++m_hits[path];
            const Answer answer = m_routes(path);
            if (answer.response.isEmpty())
                return;
            QTimer::singleShot(answer.delayMs, socket, [socket, answer] {
                socket->write(answer.response);
                socket->disconnectFromHost();
            });
        });
    }

    std::unique_ptr<QTcpServer> m_server;
    Routes m_routes;
    QHash<QString, int> m_hits;
    QHash<QString, QByteArray> m_requests;
};

} // namespace

class HttpRequestTest : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // Only a test of a server that never answers may meet the time-out:
        // a 16 MB reply read under the sanitizers on a busy machine takes
        // seconds, and a time-out would turn it into a retry.
        HttpRequest::setTimings(HttpRequest::AttemptTimeLimit, 10);
        m_plain = std::make_unique<LoopbackServer>(std::make_unique<QTcpServer>(), [this](const QString &path) {
            if (path == QLatin1String("/ok") || path.startsWith(QLatin1String("/ok?")))
                return page(200, "h\xc3\xa9llo", "Content-Type: text/plain; charset=utf-8\r\n");
            if (path == QLatin1String("/latin1"))
                return page(200, "caf\xe9", "Content-Type: text/html; charset=ISO-8859-1\r\n");
            if (path == QLatin1String("/a"))
                return redirect(302, "b?step=2");
            if (path == QLatin1String("/b?step=2"))
                return redirect(301, m_plain->url(QStringLiteral("/c")).toLatin1());
            if (path == QLatin1String("/c"))
                return redirect(303, "/ok");
            if (path == QLatin1String("/loop"))
                return redirect(302, "/loop");
            if (path == QLatin1String("/to-https"))
                return redirect(302, m_secure->url(QStringLiteral("/ok"), QStringLiteral("https")).toLatin1());
            if (path == QLatin1String("/to-file"))
                return redirect(302, "file:///etc/hostname");
            if (path == QLatin1String("/error"))
                return page(500, "server broke");
            if (path == QLatin1String("/late"))
                return Answer{page(200, "late").response, 150};
            // A second of the watchdog's clock passes while this is asked
            // (see useStillClock).
            if (path == QLatin1String("/late-error")) {
                m_clock.advance(std::chrono::seconds(1));
                return page(500, "late and broken");
            }
            if (path == QLatin1String("/silent"))
                return Answer{};
            // One byte past the limit: announced, or only counted as it comes.
            if (path == QLatin1String("/huge"))
                return page(200, QByteArray(HttpRequest::MaxBodyBytes + 1, 'x'));
            if (path == QLatin1String("/huge-unannounced"))
                return Answer{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(HttpRequest::MaxBodyBytes + 1, 'x')};
            if (path == QLatin1String("/large"))
                return page(200, QByteArray(1024 * 1024, 'y'));
            const QByteArray gzip = "Content-Encoding: gzip\r\nContent-Type: text/plain; charset=utf-8\r\n";
            if (path == QLatin1String("/gzip"))
                return page(200, gzipped("h\xc3\xa9llo gzip"), gzip);
            if (path == QLatin1String("/gzip-damaged"))
                return page(200, gzipped("h\xc3\xa9llo gzip", true), gzip);
            // A few kilobytes that expand one byte past the limit.
            if (path == QLatin1String("/gzip-bomb"))
                return page(200, gzipped(QByteArray(HttpRequest::MaxBodyBytes + 1, 'z')), gzip);
            if (path == QLatin1String("/raw-deflate-bomb"))
                return page(200, rawDeflated(QByteArray(HttpRequest::MaxBodyBytes + 1, 'z')),
                            "Content-Encoding: deflate\r\n");
            if (m_pages.contains(path))
                return m_pages.value(path);
            return page(404, "no such page");
        });
        auto secureServer = std::make_unique<QSslServer>();
        QSslConfiguration serverTls = QSslConfiguration::defaultConfiguration();
        serverTls.setLocalCertificate(QSslCertificate(fixture("loopback-cert.pem")));
        serverTls.setPrivateKey(QSslKey(fixture("loopback-key.pem"), QSsl::Rsa));
        serverTls.setPeerVerifyMode(QSslSocket::VerifyNone);
        secureServer->setSslConfiguration(serverTls);
        m_secure = std::make_unique<LoopbackServer>(std::move(secureServer), [this](const QString &path) {
            if (path == QLatin1String("/ok"))
                return page(200, "secure");
            if (path == QLatin1String("/to-http"))
                return redirect(302, m_plain->url(QStringLiteral("/ok")).toLatin1());
            if (path == QLatin1String("/error"))
                return page(500, "server broke");
            return page(404, "no such page");
        });
        m_defaultTls = QSslConfiguration::defaultConfiguration();
    }

    void TearDown() override
    {
        QSslConfiguration::setDefaultConfiguration(m_defaultTls);
        m_secure.reset();
        m_plain.reset();
        ScriptingTest::TearDown();
    }

    // The loopback server's certificate as if a certificate authority the
    // system trusts had signed it. Checks stay on.
    void trustLoopbackCertificate()
    {
        QSslConfiguration trusting = m_defaultTls;
        trusting.addCaCertificate(QSslCertificate(fixture("loopback-cert.pem")));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    QStringList debugLines() const
    {
        QStringList out;
        for (const QString &line : QString::fromUtf8(sandboxBytes(QStringLiteral("debug.log"))).split(u'\n')) {
            if (!line.isEmpty())
                out << line.section(u'\t', 1, 1);
        }
        return out;
    }

    QString request(const QString &url, int retries = -1)
    {
        return run(QStringLiteral("globalThis.result = HTTPRequest('%1', %2)").arg(url).arg(retries))
            .mid(1)
            .chopped(1); // the JSON quotes
    }

    QHash<QString, Answer> m_pages; // more pages of the plain server, by path
    std::unique_ptr<LoopbackServer> m_plain;
    std::unique_ptr<LoopbackServer> m_secure;
    QSslConfiguration m_defaultTls;
};

TEST_F(HttpRequestTest, APage)
{
    EXPECT_EQ(eval(QStringLiteral("HTTPRequest('%1')").arg(m_plain->url(QStringLiteral("/ok")))),
              QStringLiteral("\"h\u00e9llo\""));
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/latin1"))), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(debugLines(), (QStringList{QStringLiteral("HTTPRequest"), QStringLiteral("HTTPRequest")}));
    EXPECT_TRUE(QString::fromUtf8(sandboxBytes(QStringLiteral("debug.log")))
                    .contains(QStringLiteral("\tHTTPRequest\t") + m_plain->url(QStringLiteral("/ok")) + u'\n'));
}

TEST_F(HttpRequestTest, ARedirectChainIsFollowedHopByHop)
{
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/a"))), QStringLiteral("h\u00e9llo"));
    // Relative and absolute locations alike; each hop is one line in the log.
    for (const char *path : {"/a", "/b?step=2", "/c", "/ok"})
        EXPECT_EQ(m_plain->hits(QString::fromLatin1(path)), 1) << path;
    EXPECT_EQ(debugLines().size(), 4);
}

TEST_F(HttpRequestTest, ARedirectLoopEndsWithAnErrorText)
{
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/loop")), 3), QStringLiteral("Error: Too many redirects"));
    EXPECT_EQ(m_plain->hits(QStringLiteral("/loop")), HttpRequest::MaxRedirects + 1);
}

TEST_F(HttpRequestTest, SecureRequestsAndRedirectsToLessSafeAddresses)
{
    trustLoopbackCertificate();
    EXPECT_EQ(request(m_secure->url(QStringLiteral("/ok"), QStringLiteral("https"))), QStringLiteral("secure"));
    // An http page may send the request on to https ...
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/to-https"))), QStringLiteral("secure"));
    // ... but an https page may not send it back to http, nor anywhere that
    // is not the web.
    EXPECT_EQ(request(m_secure->url(QStringLiteral("/to-http"), QStringLiteral("https"))),
              QStringLiteral("Error: Redirect from HTTPS to a less secure address refused"));
    EXPECT_EQ(m_plain->hits(QStringLiteral("/ok")), 0);
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/to-file"))), QStringLiteral("Error: Recieved TCP error code 301"));
    EXPECT_EQ(request(QStringLiteral("file:///etc/hostname")), QStringLiteral("Error: Recieved TCP error code 301"));
    EXPECT_EQ(request(m_secure->url(QStringLiteral("/error"), QStringLiteral("https"))),
              QStringLiteral("Error: Recieved HTTPS status 500"));
}

TEST_F(HttpRequestTest, AnUntrustedCertificateIsRefused)
{
    EXPECT_EQ(request(m_secure->url(QStringLiteral("/ok"), QStringLiteral("https"))),
              QStringLiteral("Error: Recieved TCP error code 6"));
    EXPECT_EQ(m_secure->allHits(), 0);
}

// A reply past the size limit is refused, whether its length is announced
// or only found while it comes, and not tried again; one below it is taken.
TEST_F(HttpRequestTest, AReplyPastTheSizeLimitIsAnError)
{
    for (const char *where : {"/huge", "/huge-unannounced"}) {
        SCOPED_TRACE(where);
        EXPECT_EQ(HttpRequest::get(m_plain->url(QString::fromLatin1(where)), 3), QStringLiteral("Error: Reply larger than 16 MB"));
        EXPECT_EQ(m_plain->hits(QString::fromLatin1(where)), 1);
    }
    EXPECT_EQ(HttpRequest::get(m_plain->url(QStringLiteral("/large")), 0), QString(1024 * 1024, u'y'));
}

// A compressed reply is taken as it expands: a damaged one, or one that
// expands past the limit, is an error text, never the bytes as they came.
TEST_F(HttpRequestTest, ACompressedReplyIsTakenOnlyWhenItExpandsWithinTheLimit)
{
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/gzip"))), QStringLiteral("h\u00e9llo gzip"));
    EXPECT_EQ(HttpRequest::get(m_plain->url(QStringLiteral("/gzip-damaged")), 3),
              QStringLiteral("Error: Compressed reply damaged or larger than 16 MB when expanded"));
    // Which of the two bounds meets it first is Qt's to decide.
    for (const char *path : {"/gzip-bomb", "/raw-deflate-bomb"}) {
        const QString bomb = HttpRequest::get(m_plain->url(QString::fromLatin1(path)), 3);
        EXPECT_TRUE(bomb == QStringLiteral("Error: Compressed reply damaged or larger than 16 MB when expanded")
                    || bomb == QStringLiteral("Error: Reply larger than 16 MB"))
            << path << ": " << bomb.left(80).toStdString();
    }
    for (const char *path : {"/gzip-damaged", "/gzip-bomb", "/raw-deflate-bomb"})
        EXPECT_EQ(m_plain->hits(QString::fromLatin1(path)), 1) << path;
}

// A compressed reply is taken only when its stream ends whole: one cut
// short, damaged or followed by bytes that are no stream is an error text,
// whether its length was announced as the bytes sent or it came in chunks
// that ended properly. "deflate" is taken as a zlib stream or as the raw
// stream without zlib's header and check. The request asks for the
// encodings whose end is checked, and no others.
TEST_F(HttpRequestTest, ACompressedReplyCutShortIsAnError)
{
    const QByteArray text = prose(200000);
    const QByteArray gzip = gzipped(text);
    const QByteArray zlib = deflated(text);
    const QByteArray raw = rawDeflated(text);
    // The first block's type made 3, which no stream has.
    QByteArray rawDamaged = raw;
    rawDamaged[0] = char(rawDamaged.at(0) | 0x06);
    const QString damaged = QStringLiteral("Error: Compressed reply damaged or larger than 16 MB when expanded");
    const struct
    {
        const char *what;
        QByteArray encoding;
        QByteArray body;
        QByteArray expected; // empty: damaged
        bool chunked = false;
    } cases[] = {
        {"gzip", "gzip", gzip, text},
        {"gzip by its other name", "x-gzip", gzip, text},
        {"gzip, in chunks", "gzip", gzip, text, true},
        {"two gzip members", "gzip", gzipped("one ") + gzipped("two"), "one two"},
        {"nothing at all", "gzip", {}, {}},
        {"gzip without its trailer", "gzip", gzip.chopped(8), {}},
        {"gzip cut in half", "gzip", gzip.left(gzip.size() / 2), {}},
        {"gzip cut by 5,000 bytes", "gzip", gzip.chopped(5000), {}},
        {"gzip cut by 5,000 bytes, in chunks", "gzip", gzip.chopped(5000), {}, true},
        {"gzip cut in its header", "gzip", gzip.left(5), {}},
        {"gzip and bytes that are no member", "gzip", gzip + "tail", {}},
        {"deflate", "deflate", zlib, text},
        {"deflate, in chunks", "deflate", zlib, text, true},
        {"deflate without its check", "deflate", zlib.chopped(4), {}},
        {"deflate cut in half", "deflate", zlib.left(zlib.size() / 2), {}},
        {"deflate and bytes that are no stream", "deflate", zlib + "tail", {}},
        {"raw deflate", "deflate", raw, text},
        {"raw deflate, in chunks", "deflate", raw, text, true},
        {"raw deflate, small", "deflate", rawDeflated("hello"), "hello"},
        {"raw deflate cut in half", "deflate", raw.left(raw.size() / 2), {}},
        {"raw deflate cut in half, in chunks", "deflate", raw.left(raw.size() / 2), {}, true},
        {"raw deflate without its last byte", "deflate", raw.chopped(1), {}},
        {"raw deflate damaged", "deflate", rawDamaged, {}},
        {"raw deflate and bytes that are no stream", "deflate", raw + "tail", {}},
        {"raw deflate twice", "deflate", raw + raw, {}},
        {"an encoding not asked for", "br", "\x1b\x03\x00\xf8\x25\x00\x8c\x08", {}},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = QStringLiteral("/encoded/%1").arg(++n);
        const QByteArray headers = "Content-Encoding: " + c.encoding + "\r\nContent-Type: text/plain; charset=utf-8\r\n";
        if (c.chunked) {
            QByteArray chunks;
            for (qsizetype at = 0; at < c.body.size(); at += 4096) {
                const QByteArray piece = c.body.mid(at, 4096);
                chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
            }
            m_pages[path] = {"HTTP/1.1 200 OK\r\n" + headers + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                             + chunks + "0\r\n\r\n"};
        } else {
            m_pages[path] = page(200, c.body, headers);
        }
        const bool whole = !c.expected.isEmpty() || c.body.isEmpty();
        const QString got = HttpRequest::get(m_plain->url(path), 3);
        EXPECT_EQ(got.size(), whole ? c.expected.size() : damaged.size());
        EXPECT_TRUE(got == (whole ? QString::fromUtf8(c.expected) : damaged)) << got.left(80).toStdString();
        EXPECT_EQ(m_plain->hits(path), 1);
        EXPECT_EQ(m_plain->header(path, "accept-encoding"), QByteArray("gzip, deflate"));
    }
}

TEST_F(HttpRequestTest, ServerErrorsAreRetriedAndThenReported)
{
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/error")), 2), QStringLiteral("Error: Recieved HTTP status 500"));
    EXPECT_EQ(m_plain->hits(QStringLiteral("/error")), 3);
    EXPECT_EQ(debugLines().size(), 3);
    // One argument: one attempt. Two, with no retries: one attempt.
    EXPECT_EQ(eval(QStringLiteral("HTTPRequest('%1')").arg(m_plain->url(QStringLiteral("/error")))),
              QStringLiteral("\"Error: Recieved HTTP status 500\""));
    EXPECT_EQ(m_plain->hits(QStringLiteral("/error")), 4);
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/missing")), 0), QStringLiteral("Error: Recieved HTTP status 404"));
}

TEST_F(HttpRequestTest, RetriesAreCapped)
{
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/error")), 50), QStringLiteral("Error: Recieved HTTP status 500"));
    EXPECT_EQ(m_plain->hits(QStringLiteral("/error")), HttpRequest::MaxRetries + 1);
    // Past the run's total budget, no more rounds are begun (and the script
    // is stopped when the call returns). The budget is measured on a clock
    // that moves only while the server answers, so neither the compile nor
    // the run can use it up before.
    useStillClock();
    ScriptEngine::setRunBudget(std::chrono::milliseconds(20));
    run(QStringLiteral("FileWrite('x', 'before');\nHTTPRequest('%1', 3);\nFileWrite('x', ' after');")
            .arg(m_plain->url(QStringLiteral("/late-error"))));
    EXPECT_EQ(m_plain->hits(QStringLiteral("/late-error")), 1);
    EXPECT_EQ(sandboxBytes(QStringLiteral("x")), QByteArray("before"));
    EXPECT_TRUE(actions().last().endsWith(QStringLiteral("the script took more than 20 ms in all, waiting included, "
                                                         "and was stopped")))
        << actions().last().toStdString();
}

TEST_F(HttpRequestTest, AServerThatSaysNothingTimesOut)
{
    HttpRequest::setTimings(300, 10);
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/silent")), 1), QStringLiteral("Error: Recieved TCP error code 4"));
    // Two attempts, each given up (on a busy machine the request may not
    // even have reached the server in time).
    EXPECT_EQ(debugLines().size(), 2);
    EXPECT_LE(m_plain->hits(QStringLiteral("/silent")), 2);
}

TEST_F(HttpRequestTest, APortNobodyListensOn)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(request(QStringLiteral("http://127.0.0.1:%1/ok").arg(port), 1),
              QStringLiteral("Error: Recieved TCP error code 1"));
    EXPECT_EQ(debugLines().size(), 2);
}

TEST_F(HttpRequestTest, WithoutANetworkNothingIsTried)
{
    m_network.isOnline = false;
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/ok")), 5), QStringLiteral("Error: No network connection"));
    EXPECT_EQ(m_plain->allHits(), 0);
    EXPECT_TRUE(debugLines().isEmpty());
}

TEST_F(HttpRequestTest, TheDebugLogMasksTheUserAndTheQueryValues)
{
    const QString url = QStringLiteral("http://teacher:pa55@127.0.0.1:%1/ok?token=abc123&q=x%20y&flag")
                            .arg(QString::number(QUrl(m_plain->url(QStringLiteral("/"))).port()));
    EXPECT_EQ(request(url), QStringLiteral("h\u00e9llo"));
    const QString log = QString::fromUtf8(sandboxBytes(QStringLiteral("debug.log")));
    for (const char *secret : {"teacher", "pa55", "abc123", "x%20y", "flag"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret;
    EXPECT_EQ(debugLines(), QStringList{QStringLiteral("HTTPRequest")});
    EXPECT_TRUE(log.contains(QStringLiteral("\thttp://***@127.0.0.1:%1/ok?token=***&q=***&***\n")
                                 .arg(QUrl(m_plain->url(QStringLiteral("/"))).port())))
        << log.toStdString();
}

TEST_F(HttpRequestTest, TheProgramKeepsRunningWhileARequestWaits)
{
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(10);
    EXPECT_EQ(request(m_plain->url(QStringLiteral("/late"))), QStringLiteral("late"));
    EXPECT_GT(ticks, 0);
}
