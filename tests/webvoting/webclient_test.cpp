// The web-service client against the stand-in: the envelope and its
// parameters, the reply's two wrappings, every fault mode ending as its own
// outcome within the time-out, and the rules for credentials.
#include "webvoting/votereply.h"
#include "webvoting/webclient.h"
#include "webvoting/webconfig.h"

#include "standin.h"
#include "support/logfileutils.h"
#include "testenv.h"
#include "waitfor.h"

#include <QJsonArray>
#include <QProcess>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

using WebVoting::CallResult;
using WebVoting::Client;
using Outcome = WebVoting::CallResult::Outcome;

// Each test gets a fresh temporary folder, a running StandIn server and a Client whose
// configuration file points at it. Tests are skipped, not failed, when node is absent.
class WebClientTest : public TempDirTest
{
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        if (!StandIn::nodeAvailable())
            GTEST_SKIP() << "node is not installed";
        ASSERT_TRUE(standIn.start()) << standIn.error().toStdString();
        // 2 s is the per-call time-out unless a test sets its own; the fault test switches it case
        // by case.
        client.setTimeout(2000);
        // Must follow start, since the written file holds the port that was just chosen.
        useConfig();
    }

    void useConfig(const QString &service = QString(), const QString &login = QString())
    {
        const QString config = standIn.writeConfig(dirPath(), service, login);
        // The lambda holds the path by value, so the Client can read it after this returns. A
        // later useConfig replaces it.
        client.setConfigPath([config] { return config; });
    }

    // One call, run to its end (waited for up to `boundMs`: a bound for a
    // loaded machine, not an expected time).
    CallResult run(const QString &method, const QList<WebVoting::Param> &params, int boundMs = 30000)
    {
        // Fails the test if the answer does not come within boundMs, or comes other than exactly
        // once. On a time-out it returns a default CallResult so the caller's checks still run.
        std::optional<CallResult> result;
        int calls = 0;
        // A null context ties the answer to no object's lifetime (compare
        // ADroppedContextGetsNoAnswer).
        client.call(method, params, nullptr, [&](const CallResult &r) {
            result = r;
            ++calls;
        });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }, boundMs));
        EXPECT_EQ(calls, 1);
        return result.value_or(CallResult());
    }

    // The server's record of the latest request, or an empty object when none has arrived.
    QJsonObject lastCall()
    {
        const QJsonArray calls = standIn.state().value(QStringLiteral("calls")).toArray();
        return calls.isEmpty() ? QJsonObject() : calls.last().toObject();
    }

    StandIn standIn;
    Client client;
};

// A StartSessionMAC round trip: the reply is read from the Base64 result, and the server's record
// shows exactly what was sent.
TEST_F(WebClientTest, SendsTheParametersAndReadsTheReplyDocument)
{
    // Longer than 57 bytes: several Base64 lines on the wire.
    const QString payload = QStringLiteral("<Session><Cd CourseName=\"Biology 101 &amp; Lab, section \u00e9\u00e8\" "
                                           "StartTime=\"000000\"/></Session>");
    // The third field, true, marks the password parameter; the params check below shows it still
    // reaches the server unchanged.
    const CallResult r = run(QStringLiteral("StartSessionMAC"),
                             {{QStringLiteral("pVarInstEmail"), QStringLiteral("ada@example.edu")},
                              {QStringLiteral("pVarInstPwd"), QStringLiteral("s3cret"), true},
                              {QStringLiteral("pVarCourseDtl"), payload}});
    ASSERT_EQ(r.outcome, Outcome::Ok) << r.error.toStdString();
    EXPECT_EQ(r.root.name, QStringLiteral("Session"));
    EXPECT_EQ(r.root.attribute(QStringLiteral("ID")), QStringLiteral("WS0001"));
    EXPECT_TRUE(r.error.isEmpty());

    const QJsonObject call = lastCall();
    EXPECT_EQ(call.value(QStringLiteral("method")).toString(), QStringLiteral("StartSessionMAC"));
    EXPECT_EQ(call.value(QStringLiteral("contentType")).toString(), QStringLiteral("text/xml; charset=utf-8"));
    // The server must have recorded SOAPAction as JSON null; a missing key or an empty string
    // would fail this check.
    EXPECT_TRUE(call.value(QStringLiteral("soapAction")).isNull());
    // No credentials are configured, so no Authorization header is sent.
    EXPECT_TRUE(call.value(QStringLiteral("authorization")).toString().isEmpty());
    const QJsonObject params = call.value(QStringLiteral("params")).toObject();
    EXPECT_EQ(params.value(QStringLiteral("pVarInstEmail")).toString(), QStringLiteral("ada@example.edu"));
    EXPECT_EQ(params.value(QStringLiteral("pVarInstPwd")).toString(), QStringLiteral("s3cret"));
    // The accented and escaped text survives the round trip unchanged.
    EXPECT_EQ(params.value(QStringLiteral("pVarCourseDtl")).toString(), payload);
}

TEST_F(WebClientTest, EnvelopeBreaksBase64IntoLinesOf76)
{
    const QByteArray envelope = Client::envelope(QStringLiteral("PostTotalMAC"), QStringLiteral("urn:x"),
                                                 {{QStringLiteral("pVarDetails"), QString(100, u'x')}});
    // 12 is the length of xsd:string">, so start points at the first Base64 character.
    const qsizetype start = envelope.indexOf("xsd:string\">") + 12;
    const QByteArray text = envelope.mid(start, envelope.indexOf("</", start) - start);
    const QList<QByteArray> lines = text.split('\n');
    // 100 bytes make 136 Base64 characters: one line of 76 and one of 60.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0).size(), 76);
    // Joining the lines again must give back the input exactly.
    EXPECT_EQ(WebVoting::fromBase64Lines(text).value_or(QByteArray()), QByteArray(100, 'x'));
}

// Each fault ends the call as its own outcome. Only the service that never
// answers, or answers long after, meets the time-out; every other case runs
// with a time-out that cannot come first, so a loaded machine reading a
// large reply slowly still ends it by its fault.
TEST_F(WebClientTest, EveryFaultEndsAsItsOwnOutcomeWithinTheTimeOut)
{
    using Failure = CallResult::Failure;
    const char *const noReply = WebVoting::kNoReplyText;
    const struct
    {
        const char *mode;
        Outcome outcome;
        Failure failure;
        const char *error;
        // What the action log says happened.
        const char *logged;
    } cases[] = {
        {"hang", Outcome::NoReply, Failure::TimedOut, noReply, "no whole reply within 2000 ms"},
        {"delay", Outcome::NoReply, Failure::TimedOut, noReply, "no whole reply within 2000 ms"}, // 10 min
        {"close-after-headers", Outcome::NoReply, Failure::NoConnection, noReply, "no reply ("},
        {"refuse", Outcome::NoReply, Failure::NoConnection, noReply, "no reply ("},
        {"http401", Outcome::NoReply, Failure::LoginRefused, noReply, "refused the login (HTTP 401 Unauthorized)"},
        {"http404", Outcome::NoReply, Failure::HttpError, noReply, "answered HTTP 404 Not Found"},
        {"http500", Outcome::NoReply, Failure::HttpError, noReply, "answered HTTP 500 Internal Server Error"},
        // A redirect is no answer, whatever its body holds; the address is
        // told without its query.
        {"redirect-reply", Outcome::NoReply, Failure::Redirected, noReply,
         "redirected the call (HTTP 302 Found to http://127.0.0.1:9/elsewhere)"},
        {"huge", Outcome::NoReply, Failure::TooLarge, noReply, "larger than 32 MB"},
        {"not-xml", Outcome::NoReply, Failure::Unreadable, noReply, "could not be read (a document type declaration"},
        {"bad-outer-xml", Outcome::NoReply, Failure::Unreadable, noReply, "could not be read (malformed envelope"},
        {"no-response-element", Outcome::NoReply, Failure::Unreadable, noReply,
         "could not be read (no FetchVotesMACResponse element)"},
        {"empty-result", Outcome::EmptyReply, Failure::None, noReply, "empty reply"},
        {"bad-base64", Outcome::NoReply, Failure::Unreadable, noReply, "could not be read (the result is no Base64)"},
        {"bad-inner-xml", Outcome::NoReply, Failure::Unreadable, noReply, "could not be read (malformed reply document"},
        {"status-fail", Outcome::Refused, Failure::None, "Stand-in refusal", "refused: Stand-in refusal"},
        {"status-fail-no-message", Outcome::Refused, Failure::None, "", "FetchVotesMAC refused:"},
    };
    // One day in milliseconds (86,400,000): it fits an int, and no case here runs that long.
    constexpr int kNoTimeOut = 24 * 3600 * 1000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        LogFileUtils::resetForTesting();
        const bool timesOut = c.failure == Failure::TimedOut;
        // Only the TimedOut rows keep 2 s, so a time-out can produce no other row's outcome.
        client.setTimeout(timesOut ? 2000 : kNoTimeOut);
        // Count 0 leaves count out of the query. The 600,000 ms delay is the 10 min that the
        // "delay" row refers to.
        standIn.setMode(QString::fromLatin1(c.mode), QStringLiteral("FetchVotesMAC"), 0, 600000);
        // The bound on waiting is 30 s where a 2 s time-out must fire, and 10 min elsewhere so a
        // slow machine still reaches the fault.
        const CallResult r = run(QStringLiteral("FetchVotesMAC"), {{QStringLiteral("pVarSessionId"), QStringLiteral("WS0001")}},
                                 timesOut ? 30000 : 600000);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.failure, c.failure);
        // Every row but the two refusals reports kNoReplyText as its error.
        EXPECT_EQ(r.error, QString::fromLatin1(c.error));
        EXPECT_FALSE(r.ok());
        const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.toStdString();
        // For no fault may the password text appear in the action log.
        EXPECT_FALSE(log.contains(QStringLiteral("s3cret"))) << log.toStdString();
        // Each failed call must be fully retired, not left counted as in flight.
        EXPECT_EQ(client.callsInFlight(), 0);
        // The next call is served normally again.
        standIn.setMode(QStringLiteral("normal"));
        EXPECT_EQ(run(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}}).outcome,
                  Outcome::Ok);
    }
}

// The reply is unwrapped off the caller's thread; a digest given with the
// call reads it there too, and its verdict decides the call's outcome.
TEST_F(WebClientTest, ADigestReadsTheReplyOffTheCallersThreadAndCanRefuseIt)
{
    const Qt::HANDLE caller = QThread::currentThreadId();
    // Runs once with a digest that accepts the reply and once with one that refuses it.
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        std::optional<CallResult> result;
        Qt::HANDLE digestThread = nullptr;
        // After the callback come the reply shape and a digest. The digest runs on a worker with a
        // stop token and an out-parameter for its reason.
        client.call(
            QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}}, nullptr,
            [&](const CallResult &r) { result = r; }, WebVoting::ReplyShape::RootOnly,
            [&digestThread, accept](CallResult &r, const std::stop_token &, QString *why) {
                digestThread = QThread::currentThreadId();
                // digest is a std::any; storing a qsizetype here is what the any_cast below
                // expects.
                r.digest = r.bytes.size();
                *why = QStringLiteral("not what was asked for");
                // why is set in both runs, but only a false verdict makes it part of the result.
                return accept;
            });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_NE(digestThread, nullptr);
        // Not null shows the digest ran; different from caller shows it ran off the test's thread.
        EXPECT_NE(digestThread, caller);
        if (accept) {
            EXPECT_EQ(result->outcome, Outcome::Ok);
            EXPECT_EQ(std::any_cast<qsizetype>(result->digest), result->bytes.size());
        } else {
            EXPECT_EQ(result->outcome, Outcome::NoReply);
            EXPECT_EQ(result->failure, CallResult::Failure::Unreadable);
            // The digest's reason is placed inside what()'s wrapper for unreadable replies.
            EXPECT_EQ(result->what(), QStringLiteral("the reply could not be read (not what was asked for)"));
        }
    }
}

TEST_F(WebClientTest, AReplyWithStatusIsRefusedWithItsMessage)
{
    // For zip 00000 the server answers Status FAIL with a message, which becomes r.error.
    const CallResult r = run(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("00000")}});
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_EQ(r.root.attribute(QStringLiteral("Status")), QStringLiteral("FAIL"));
    EXPECT_EQ(r.error, QStringLiteral("No university is registered under this zip code"));
}

// A reply carrying Status is handed on as such, but the log calls it refused
// only when the service said "FAIL": a registration's "OK" is its success.
TEST_F(WebClientTest, TheLogSaysWhatTheServicesStatusSaid)
{
    // Builds RegisterInstructorMAC parameters; only the password differs between rows.
    const auto registration = [](const QString &password) {
        return QList<WebVoting::Param>{
            {QStringLiteral("pVarCourseDtl"), QStringLiteral("<InstCourseDetails><InstHdr FirstName=\"Ada\">"
                                                             "<Cd CourseName=\"Bio\"/></InstHdr></InstCourseDetails>")},
            {QStringLiteral("pVarInstEmail"), QStringLiteral("ada@example.edu")},
            {QStringLiteral("pVarInstPwd"), password, true}};
    };
    // Each row: the password sent, a text the log must hold, and one it must not.
    const struct
    {
        const char *password;
        const char *logged;
        const char *notLogged;
    } rows[] = {
        {"pw1", "Browser-voting call RegisterInstructorMAC answered with Status \"OK\": Welcome, Ada", "refused"},
        {"other", "Browser-voting call RegisterInstructorMAC refused: This e-mail address is registered with another "
                  "password",
         "answered with Status"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.password);
        LogFileUtils::resetForTesting();
        // Both rows end as Refused, the "OK" one too: the outcome follows the presence of Status,
        // and only the log wording differs.
        EXPECT_EQ(run(QStringLiteral("RegisterInstructorMAC"), registration(QString::fromLatin1(row.password))).outcome,
                  Outcome::Refused);
        const QString log = LogFileUtils::RecentActions(QStringLiteral("\n"));
        EXPECT_TRUE(log.contains(QString::fromUtf8(row.logged))) << log.toStdString();
        EXPECT_FALSE(log.contains(QString::fromUtf8(row.notLogged))) << log.toStdString();
    }
}

TEST_F(WebClientTest, EntitiesInReplyAttributesArriveDecodedOnce)
{
    const CallResult r = run(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("12345")}});
    ASSERT_EQ(r.outcome, Outcome::Ok);
    // The second child carries the name with entities; decoding once yields the literal & " < >
    // characters, with no &amp; left over.
    ASSERT_EQ(r.root.children.size(), 2);
    EXPECT_EQ(r.root.children.at(1).attribute(QStringLiteral("UnivName")),
              QStringLiteral("Lakeside College & \"Institute\" <North>"));
}

TEST_F(WebClientTest, NoAddressOrNamespaceSendsNothing)
{
    // A wsHost of a single space counts as no address, so nothing is sent.
    const QString config = writeFile(QStringLiteral("empty.xml"), "<Root><Service wsHost=\" \" wsNameSpace=\"urn:x\"/></Root>");
    client.setConfigPath([config] { return config; });
    EXPECT_EQ(run(QStringLiteral("GetUnivMAC"), {}).outcome, Outcome::NotConfigured);
    // A file that does not exist is also NotConfigured, not a failure.
    client.setConfigPath([this] { return path(QStringLiteral("missing.xml")); });
    EXPECT_EQ(run(QStringLiteral("GetUnivMAC"), {}).outcome, Outcome::NotConfigured);
    // A file that is there but cannot be read is a failure of its own.
    const QString broken = writeFile(QStringLiteral("broken.xml"), "<Root><Service wsHost=\"http://127.0.0.1/\"");
    client.setConfigPath([broken] { return broken; });
    const CallResult r = run(QStringLiteral("GetUnivMAC"), {});
    EXPECT_EQ(r.outcome, Outcome::NoReply);
    EXPECT_EQ(r.failure, CallResult::Failure::ConfigBroken);
    // Why, not only that: the action log is not where the instructor looks.
    EXPECT_TRUE(r.what().startsWith(QStringLiteral("the configuration file cannot be read: it is not well-formed XML: line 1: ")))
        << r.what().toStdString();
    // None of the three attempts reached the server.
    EXPECT_TRUE(standIn.state().value(QStringLiteral("calls")).toArray().isEmpty());
}

TEST_F(WebClientTest, BasicAuthenticationIsOneHeaderLine)
{
    // Restarts the server so that it requires these Basic credentials.
    standIn.stop();
    // user:password of 70 bytes: more than one MIME line of Base64.
    const QString user = QString(40, u'u');
    const QString password = QString(29, u'p');
    ASSERT_TRUE(standIn.start({QStringLiteral("--auth"), user + QLatin1Char(':') + password}));
    // The spaces around true are accepted, and the configuration holds the user and the password
    // each in Base64.
    useConfig(QStringLiteral("AuthFlag=\" true \" AuthUsr=\"%1\" AuthPwd=\"%2\"")
                  .arg(QString::fromLatin1(user.toLatin1().toBase64()), QString::fromLatin1(password.toLatin1().toBase64())));
    const CallResult r = run(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}});
    EXPECT_EQ(r.outcome, Outcome::Ok);
    const QString header = lastCall().value(QStringLiteral("authorization")).toString();
    EXPECT_EQ(header, QStringLiteral("Basic ") + QString::fromLatin1((user + QLatin1Char(':') + password).toLatin1().toBase64()));
    // The encoded value must stay on one line, not be broken at 76 characters.
    EXPECT_FALSE(header.contains(u'\n'));

    // Without the flag no header goes, and the protected stand-in says 401.
    useConfig(QStringLiteral("AuthFlag=\"yes\""));
    EXPECT_EQ(run(QStringLiteral("GetUnivMAC"), {}).outcome, Outcome::NoReply);
    EXPECT_TRUE(lastCall().value(QStringLiteral("authorization")).toString().isEmpty());
}

TEST_F(WebClientTest, CredentialsNeverGoOverPlainHttpToAnotherMachine)
{
    // An address that is not loopback, over http, with AuthFlag on: the call must fail as
    // PlainHttp.
    const QString config = writeFile(
        QStringLiteral("remote.xml"),
        "<Root><Service wsHost=\"http://192.0.2.1:9/service\" wsNameSpace=\"urn:x\" AuthFlag=\"TRUE\" AuthUsr=\"dQ==\" AuthPwd=\"cA==\"/></Root>");
    client.setConfigPath([config] { return config; });
    LogFileUtils::resetForTesting();
    const CallResult r = run(QStringLiteral("GetUnivMAC"), {});
    EXPECT_EQ(r.outcome, Outcome::NoReply);
    EXPECT_EQ(r.failure, CallResult::Failure::PlainHttp);
    // The log names plain http as the reason.
    EXPECT_TRUE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(QStringLiteral("plain http")));

    // A password parameter is a credential too; an empty one is not.
    const QString plain = writeFile(QStringLiteral("plain.xml"),
                                    "<Root><Service wsHost=\"http://192.0.2.1:9/service\" wsNameSpace=\"urn:x\"/></Root>");
    client.setConfigPath([plain] { return plain; });
    // Here there is no AuthFlag; the non-empty password parameter alone makes the call count as
    // sending credentials.
    EXPECT_EQ(run(QStringLiteral("FetchVotesMAC"), {{QStringLiteral("pVarInstPwd"), QStringLiteral("pw"), true}}).outcome,
              Outcome::NoReply);
    // The password's value must stay out of the logged reason.
    EXPECT_FALSE(LogFileUtils::RecentActions(QStringLiteral("\n")).contains(QStringLiteral("pw)")));
}

// The program's end waits for the calls under way, and for those that the
// end of one of them starts.
TEST_F(WebClientTest, TheWaitForTheCallsCoversTheCallsTheyStart)
{
    int answered = 0;
    const QList<WebVoting::Param> zip{{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}};
    // The first answer starts a second call, so waitForCalls must also cover a call added while it
    // waits.
    client.call(QStringLiteral("GetUnivMAC"), zip, nullptr, [&](const CallResult &) {
        ++answered;
        client.call(QStringLiteral("GetUnivMAC"), zip, nullptr, [&](const CallResult &) { ++answered; });
    });
    // Must return after both answers, within 60 s, with no call left in flight.
    client.waitForCalls(60000);
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(client.callsInFlight(), 0);
}

TEST_F(WebClientTest, ADroppedContextGetsNoAnswer)
{
    int answers = 0;
    // The context is destroyed before the answer can arrive.
    auto context = std::make_unique<QObject>();
    client.call(QStringLiteral("GetUnivMAC"), {}, context.get(), [&](const CallResult &) { ++answers; });
    context.reset();
    // The call still ends and leaves the in-flight count, but its callback never runs.
    EXPECT_TRUE(waitFor([&] { return client.callsInFlight() == 0; }));
    EXPECT_EQ(answers, 0);
}

// The client's end (the program's, or the registration window's) asks the
// reply being read on its worker to stop, and does not wait for the reading
// to end. The digest holds the reading until the stop is asked for (or for
// five minutes), then reads on as the fetch's digest does.
TEST_F(WebClientTest, TheClientsEndDoesNotWaitForAReplyBeingRead)
{
    // Shared by the test and the digest on the worker; the shared_ptr keeps it alive if the worker
    // outlives this test.
    struct Reading
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool begun = false;
        bool stopAsked = false;
        std::optional<bool> read;
        QString why;
    };
    auto reading = std::make_shared<Reading>();
    // 1000 vote elements give the digest a real document to read after the stop.
    QByteArray votes = "<Votes>";
    for (int i = 0; i < 1000; ++i)
        votes += "<V StudentID=\"s" + QByteArray::number(i) + "\" Vote=\"A\" IdX=\"1\" Attempts=\"1\"/>";
    votes += "</Votes>";
    const auto digest = [reading, votes](CallResult &, const std::stop_token &stop, QString *why) {
        // A std::stop_callback runs in the thread that asks for the stop, or at once if the stop
        // was already asked for, so stopAsked is set while the worker waits.
        const std::stop_callback asked(stop, [reading] {
            const std::lock_guard lock(reading->mutex);
            reading->stopAsked = true;
            reading->changed.notify_all();
        });
        std::unique_lock lock(reading->mutex);
        reading->begun = true;
        reading->changed.notify_all();
        // Holds the reading until the stop is asked for; the five-minute bound only keeps a
        // failing test from hanging.
        reading->changed.wait_for(lock, std::chrono::minutes(5), [&] { return reading->stopAsked; });
        // The lock is released before reading so the stop callback can take it.
        lock.unlock();
        WebVoting::VoteReply reply;
        // The stop token passed here has already been triggered, so the reading is expected to end
        // with "the reading was stopped".
        const bool read = WebVoting::readVoteReply(votes, 1, &reply, why, stop);
        lock.lock();
        reading->read = read;
        reading->why = *why;
        return read;
    };

    // A separate Client, so ending it leaves the fixture's client alone; it uses the fixture's
    // configuration path.
    auto ending = std::make_unique<Client>();
    ending->setConfigPath([this] { return client.configPath(); });
    ending->call(
        QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}}, nullptr,
        [](const CallResult &) { ADD_FAILURE() << "an ended client answered"; }, WebVoting::ReplyShape::RootOnly,
        digest);
    // Waits until the worker is inside the digest, so the reset below meets a reply that is being
    // read.
    ASSERT_TRUE(waitFor([&] {
        const std::lock_guard lock(reading->mutex);
        return reading->begun;
    }));
    // Destroying the client asks for the stop; it must return without waiting out the five
    // minutes.
    ending.reset();
    const std::lock_guard lock(reading->mutex);
    EXPECT_TRUE(reading->stopAsked);
    EXPECT_EQ(reading->read, std::optional<bool>(false));
    EXPECT_EQ(reading->why, QStringLiteral("the reading was stopped"));
}

// https by the address's scheme, with the certificate checked: trusted
// through the test's own authority, refused without it.
TEST_F(WebClientTest, HttpsChecksTheServicesCertificate)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        GTEST_SKIP() << "openssl is not installed";
    // Runs openssl in the test folder; true only if it finishes within 60 s with exit code 0.
    const auto openssl = [this](const QStringList &args) {
        QProcess p;
        p.setWorkingDirectory(dirPath());
        p.start(QStringLiteral("openssl"), args);
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    // A self-signed authority valid for two days, with an unencrypted key (-nodes).
    ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                         QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                         QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                         QStringLiteral("/CN=Tallix test authority")}));
    // A server key and a signing request for CN 127.0.0.1.
    ASSERT_TRUE(openssl({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                         QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                         QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")}));
    writeFile(QStringLiteral("san.cnf"), "subjectAltName=IP:127.0.0.1\n");
    // The authority signs the server certificate with that extension.
    ASSERT_TRUE(openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                         QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                         QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"), QStringLiteral("san.cnf")}));
    standIn.stop();
    // Restarts the server to serve https with the new certificate and key.
    ASSERT_TRUE(standIn.start({QStringLiteral("--tls"), path(QStringLiteral("server.pem")), path(QStringLiteral("server.key"))}));
    // The scheme is written upper-case, so https must be recognised whatever its case.
    const QString config = writeFile(
        QStringLiteral("tls.xml"),
        QStringLiteral("<Root><Service wsHost=\"HTTPS://127.0.0.1:%1/service\" wsNameSpace=\"http://tallix.invalid/webvoting/\" "
                       "AuthFlag=\"TRUE\" AuthUsr=\"dQ==\" AuthPwd=\"cA==\"/></Root>")
            .arg(standIn.port())
            .toUtf8());
    client.setConfigPath([config] { return config; });

    // Not trusted yet: refused before anything is sent.
    const CallResult untrusted = run(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}});
    EXPECT_EQ(untrusted.outcome, Outcome::NoReply);
    EXPECT_EQ(untrusted.failure, CallResult::Failure::Untrusted);
    EXPECT_TRUE(untrusted.what().startsWith(QStringLiteral("the service's certificate is not trusted ("))) << untrusted.what().toStdString();
    const QList<QSslCertificate> authority = QSslCertificate::fromPath(path(QStringLiteral("ca.pem")));
    // ca.pem must hold exactly the one authority certificate.
    ASSERT_EQ(authority.size(), 1);
    client.addCaCertificates(authority);
    // With the authority added, the same call succeeds; on failure, the action log is printed.
    EXPECT_EQ(run(QStringLiteral("GetUnivMAC"), {{QStringLiteral("pVarZipCode"), QStringLiteral("54321")}}).outcome,
              Outcome::Ok)
        << LogFileUtils::RecentActions(QStringLiteral("\n")).toStdString();
}

// The envelope's reader keeps every open element: nesting past the tree
// reader's bound is refused, even around a well-formed result.
TEST(WebClientUnwrap, AnEnvelopeNestedPastTheBoundIsUnreadable)
{
    // Wraps a valid GetUnivMAC result in depth <x> elements inside the SOAP body.
    const auto body = [](int depth) {
        return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            + QByteArray("<x>").repeated(depth) + "<GetUnivMACResponse><GetUnivMACResult>"
            + QByteArray("<Univs/>").toBase64() + "</GetUnivMACResult></GetUnivMACResponse>"
            + QByteArray("</x>").repeated(depth) + "</soap:Body></soap:Envelope>";
    };
    // 20 extra levels stay within the bound.
    EXPECT_EQ(Client::unwrap(QStringLiteral("GetUnivMAC"), body(20)).outcome, Outcome::Ok);
    // kMaxXmlDepth wrappers plus the envelope, body, response and result elements go past the
    // bound, so the call is refused although its result is well-formed.
    const CallResult deep = Client::unwrap(QStringLiteral("GetUnivMAC"), body(WebVoting::kMaxXmlDepth));
    EXPECT_EQ(deep.outcome, Outcome::NoReply);
    EXPECT_EQ(deep.failure, CallResult::Failure::Unreadable);
    EXPECT_EQ(deep.reason, QStringLiteral("elements nested deeper than 64 levels"));
}

// A reply document refused for what reading it would cost is well-formed:
// the words say why it was refused, as they do for the configuration file,
// whether the whole document or its root alone is read. Only one that is
// not well-formed is told as malformed.
TEST(WebClientUnwrap, AReplyDocumentRefusedForItsCostSaysWhy)
{
    using WebVoting::ReplyShape;
    // Puts the document, Base64-encoded, inside a FetchVotesMAC response.
    const auto body = [](const QByteArray &document) {
        return "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<FetchVotesMACResponse><FetchVotesMACResult>"
            + document.toBase64() + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body></soap:Envelope>";
    };
    // 65 attributes, one more than the 64 the expected reason names.
    QByteArray attributes;
    for (int i = 0; i < 65; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    // Empty elements cost the tree far more than their few characters.
    const QByteArray crowded = "<Votes>" + QByteArray("<V/>").repeated(1 << 20) + "</Votes>";
    // One nesting level more than kMaxXmlDepth.
    const QByteArray deep = QByteArray("<x>").repeated(WebVoting::kMaxXmlDepth + 1)
        + QByteArray("</x>").repeated(WebVoting::kMaxXmlDepth + 1);
    const struct
    {
        const char *what;
        QByteArray document;
        ReplyShape shape;
        const char *reason;
    } cases[] = {
        {"attributes", "<Votes><V" + attributes + "/></Votes>", ReplyShape::Tree,
         "the reply document has an element with more than 64 attributes on line 1"},
        {"attributes of the root", "<Votes" + attributes + "/>", ReplyShape::RootOnly,
         "the reply document has an element with more than 64 attributes on line 1"},
        {"a document type", "<!DOCTYPE Votes><Votes/>", ReplyShape::Tree,
         "the reply document has a document type declaration, which Tallix does not accept"},
        {"a document type before the root", "<!DOCTYPE Votes><Votes/>", ReplyShape::RootOnly,
         "the reply document has a document type declaration, which Tallix does not accept"},
        {"nesting", deep, ReplyShape::Tree, "the reply document's elements are nested deeper than 64 levels"},
        {"a tree past its bound", crowded, ReplyShape::Tree,
         "the reply document has more elements and attributes than a document of its size may hold, at line 1"},
        {"not well-formed", "<Votes><V></Votes>", ReplyShape::Tree, "malformed reply document (line 1: "},
        {"its root not well-formed", "<Votes a=1/>", ReplyShape::RootOnly, "malformed reply document ("},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The shape decides whether the whole tree or only the root is read; both must give the
        // same reasons.
        const CallResult r = Client::unwrap(QStringLiteral("FetchVotesMAC"), body(c.document), c.shape);
        EXPECT_EQ(r.outcome, Outcome::NoReply);
        EXPECT_EQ(r.failure, CallResult::Failure::Unreadable);
        // A prefix match, since a line number and details follow the reason.
        EXPECT_TRUE(r.reason.startsWith(QString::fromUtf8(c.reason))) << r.reason.toStdString();
        // what() wraps the reason in the sentence for an unreadable reply.
        EXPECT_EQ(r.what(), QStringLiteral("the reply could not be read (%1)").arg(r.reason));
    }
}
