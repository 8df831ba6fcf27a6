// Browser voting's per-tick work: a fetch reply of 12,000 votes (40
// questions x 300 students) unwrapped, parsed and merged, and a 2 s tick
// going through 1,000 fetched records of the current question (none changed,
// and all changed). BM_FetchWindowThreadTime runs whole fetches against a
// loopback service on a thread of its own and reports the CPU time the
// window thread spends on each one: what a fetch every 2 s costs the windows.
// BM_ConfigAtItsBound and BM_ReplyAtItsBound read documents at their size
// bounds built to cost the XML reader the most (one element of every
// attribute, or elements each at the reader's bounds).
#include "peakmemory.h"
#include "session/currentsession.h"
#include "session/lecture.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "webvoting/browservoting.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/votereply.h"
#include "webvoting/webconfig.h"
#include "webvoting/xmltree.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A vote fetch's reply carrying `document`.
QByteArray envelopeOf(const QByteArray &document)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><FetchVotesMACResponse "
           "xmlns=\"urn:x\"><FetchVotesMACResult>"
        + WebVoting::base64Lines(document)
        + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body></soap:Envelope>";
}

QByteArray fetchReply(int questions, int students)
{
    QByteArray inner = "<Votes>";
    for (int q = 1; q <= questions; ++q)
        for (int s = 1; s <= students; ++s)
            inner += "<StudentVote StudentID=\"student" + QByteArray::number(s) + "@example.edu\" Vote=\""
                + "ABCDE"[(q + s) % 5] + "\" IdX=\"" + QByteArray::number(q) + "\" Attempts=\""
                + QByteArray::number(1 + s % 3) + "\"/>";
    inner += "</Votes>";
    return envelopeOf(inner);
}

void BM_FetchReplyParseAndMerge(benchmark::State &state)
{
    const QByteArray body = fetchReply(40, 300);
    WebVoting::Client client;
    for (auto _ : state) {
        WebVoting::BrowserVoting voting(client);
        const WebVoting::CallResult r =
            WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, WebVoting::ReplyShape::RootOnly);
        const int merged = voting.mergeVotes(r.bytes, 40);
        benchmark::DoNotOptimize(merged);
        if (merged != 300)
            state.SkipWithError("the reply's current question was not merged");
    }
    state.SetLabel("12,000 votes, 300 of the current question");
}
BENCHMARK(BM_FetchReplyParseAndMerge)->Unit(benchmark::kMillisecond);

// What the client's worker does with a fetch reply: the envelope, the
// Base64 and the votes of the current question.
void BM_FetchReplyOnTheWorker(benchmark::State &state)
{
    const QByteArray body = fetchReply(40, 300);
    for (auto _ : state) {
        const WebVoting::CallResult r =
            WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, WebVoting::ReplyShape::RootOnly);
        WebVoting::VoteReply reply;
        QString why;
        if (!WebVoting::readVoteReply(r.bytes, 40, &reply, &why) || reply.votes.size() != 300)
            state.SkipWithError("the reply's current question was not read");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_FetchReplyOnTheWorker)->Unit(benchmark::kMillisecond);

// What is left for the window thread: the current question's 300 votes
// merged, the first time (all new) and again (nothing new).
void BM_FetchReplyMergeOnTheWindowThread(benchmark::State &state)
{
    const QByteArray body = fetchReply(40, 300);
    const WebVoting::CallResult r =
        WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, WebVoting::ReplyShape::RootOnly);
    WebVoting::VoteReply reply;
    QString why;
    WebVoting::readVoteReply(r.bytes, 40, &reply, &why);
    WebVoting::Client client;
    for (auto _ : state) {
        WebVoting::BrowserVoting voting(client);
        benchmark::DoNotOptimize(voting.mergeVotes(reply));
        benchmark::DoNotOptimize(voting.mergeVotes(reply));
    }
}
BENCHMARK(BM_FetchReplyMergeOnTheWindowThread)->Unit(benchmark::kMicrosecond);

// A hostile 20 MB reply: every vote another student of the current
// question. Students past the bound are refused and counted, so neither the
// merge nor the session grows with the reply.
void BM_HostileReplyOfNewStudents(benchmark::State &state)
{
    AppInfo::setRootFolder(folder().path());
    QByteArray inner = "<Votes>";
    for (int s = 0; inner.size() < (20 << 20); ++s)
        inner += "<V StudentID=\"s" + QByteArray::number(s) + "\" Vote=\"A\" IdX=\"1\" Attempts=\"1\"/>";
    inner += "</Votes>";
    qint64 peak = 0;
    for (auto _ : state) {
        peak = PeakMemory::added([&] {
            WebVoting::VoteReply reply;
            QString why;
            WebVoting::readVoteReply(inner, 1, &reply, &why);
            WebVoting::Client client;
            WebVoting::BrowserVoting voting(client);
            Lecture session{QString()};
            session.newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
            voting.mergeVotes(reply);
            if (voting.recordChanges(session, 1) != WebVoting::kMaxStudents)
                state.SkipWithError("the bound did not hold");
        });
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.SetLabel("20 MB reply of new students");
}
BENCHMARK(BM_HostileReplyOfNewStudents)->Unit(benchmark::kMillisecond)->Iterations(3);

// The envelope and Base64 alone.
void BM_FetchReplyUnwrap(benchmark::State &state)
{
    const QByteArray body = fetchReply(40, 300);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, WebVoting::ReplyShape::RootOnly));
}
BENCHMARK(BM_FetchReplyUnwrap)->Unit(benchmark::kMillisecond);

// The same merge when the reply repeats the last one (the usual tick).
void BM_FetchReplyMergeUnchanged(benchmark::State &state)
{
    const QByteArray body = fetchReply(40, 300);
    WebVoting::Client client;
    WebVoting::BrowserVoting voting(client);
    const WebVoting::CallResult r =
        WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, WebVoting::ReplyShape::RootOnly);
    voting.mergeVotes(r.bytes, 40);
    for (auto _ : state)
        benchmark::DoNotOptimize(voting.mergeVotes(r.bytes, 40));
}
BENCHMARK(BM_FetchReplyMergeUnchanged)->Unit(benchmark::kMillisecond);

WebVoting::XmlElement currentVotes(int students, const char *vote)
{
    WebVoting::XmlElement root;
    for (int s = 1; s <= students; ++s) {
        WebVoting::XmlElement e;
        e.attributes = {{QStringLiteral("Vote"), QString::fromLatin1(vote)},
                        {QStringLiteral("IdX"), QStringLiteral("1")},
                        {QStringLiteral("StudentID"), QStringLiteral("student%1").arg(s)},
                        {QStringLiteral("Attempts"), QString::fromLatin1(vote[0] == 'A' ? "1" : "2")}};
        root.children.append(e);
    }
    return root;
}

void BM_TickWith1000RecordsUnchanged(benchmark::State &state)
{
    AppInfo::setRootFolder(folder().path());
    WebVoting::Client client;
    WebVoting::BrowserVoting voting(client);
    Lecture session{QString()};
    session.newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
    voting.mergeVotes(currentVotes(1000, "A"), 1);
    voting.recordChanges(session, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(voting.recordChanges(session, 1));
}
BENCHMARK(BM_TickWith1000RecordsUnchanged)->Unit(benchmark::kMicrosecond);

void BM_TickWith1000RecordsAllChanged(benchmark::State &state)
{
    AppInfo::setRootFolder(folder().path());
    const WebVoting::XmlElement first = currentVotes(1000, "A");
    const WebVoting::XmlElement second = currentVotes(1000, "B");
    for (auto _ : state) {
        state.PauseTiming();
        WebVoting::Client client;
        WebVoting::BrowserVoting voting(client);
        Lecture session{QString()};
        session.newPoll(QStringLiteral("Q1"), QStringLiteral("A"));
        voting.mergeVotes(first, 1);
        voting.recordChanges(session, 1);
        voting.mergeVotes(second, 1);
        state.ResumeTiming();
        if (voting.recordChanges(session, 1) != 1000)
            state.SkipWithError("not every change was recorded");
    }
}
BENCHMARK(BM_TickWith1000RecordsAllChanged)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------- what a document can cost its reader

// ` a0="v" a1="v" ...`: `count` attributes, each with `prefix` before its
// name.
QByteArray manyAttributes(int count, const QByteArray &prefix = {}, const QByteArray &value = {})
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += ' ' + prefix + 'a' + QByteArray::number(i) + "=\"" + value + '"';
    return out;
}

// `before`, then elements made by `element` up to about `bytes`, then `after`.
QByteArray filled(const QByteArray &before, const QByteArray &element, const QByteArray &after, qsizetype bytes)
{
    QByteArray out = before;
    out.reserve(bytes + element.size());
    while (out.size() + element.size() + after.size() <= bytes)
        out += element;
    return out + after;
}

// One element of as many attributes as fit in `bytes`.
QByteArray oneElement(const QByteArray &before, const QByteArray &after, qsizetype bytes)
{
    QByteArray out = before + "<e";
    for (int i = 0; out.size() + after.size() + 16 < bytes; ++i)
        out += " a" + QByteArray::number(i) + "=\"\"";
    return out + "/>" + after;
}

constexpr qsizetype kConfigBound = 1 << 20;
constexpr qsizetype kReplyBound = 32 << 20;

// The configuration file at its 1 MB bound, read anew each time
// (modGeneralFunctions::ReadXML; the program reads it once per change): one
// element of as many attributes as fit (refused), elements each at the
// attribute bound, and elements each with as many prefixed attributes
// looked up among as many namespace declarations as the bounds let through.
void BM_ConfigAtItsBound(benchmark::State &state, const QByteArray &text, bool readable)
{
    AppInfo::setRootFolder(folder().path());
    QFile config(folder().filePath(QStringLiteral("Web_Voting_Config.Xml")));
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size())
        state.SkipWithError("no configuration file");
    config.close();
    for (auto _ : state) {
        if (modGeneralFunctions::ReadXML().has_value() != readable)
            state.SkipWithError(readable ? "the file was not read" : "the file was read");
    }
    state.counters["KB"] = double(text.size()) / 1024;
}
BENCHMARK_CAPTURE(BM_ConfigAtItsBound, oneElement, oneElement("<Config>", "</Config>", kConfigBound), false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConfigAtItsBound, elementsAtTheBound,
                  filled("<Config>", "<e" + manyAttributes(WebVoting::kMaxXmlAttributes) + "/>", "</Config>",
                         kConfigBound),
                  true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConfigAtItsBound, namespacesAtTheBound,
                  filled("<Config" + manyAttributes(WebVoting::kMaxXmlNamespaces, "xmlns:p", "urn:x") + ">",
                         "<e" + manyAttributes(WebVoting::kMaxXmlAttributes, "pa0:") + "/>", "</Config>",
                         kConfigBound),
                  true)
    ->Unit(benchmark::kMillisecond);

// What a web session's start and each call outside one ask of the file: an
// unchanged one is not read again. Just written, as here, its bytes are
// compared; once it has stood a few seconds, only its stamp.
void BM_ConfigAskedForAgain(benchmark::State &state)
{
    AppInfo::setRootFolder(folder().path());
    const QByteArray text = oneElement("<Config>", "</Config>", kConfigBound);
    QFile config(folder().filePath(QStringLiteral("Web_Voting_Config.Xml")));
    if (!config.open(QIODevice::WriteOnly) || config.write(text) != text.size())
        state.SkipWithError("no configuration file");
    config.close();
    const QString path = modGeneralFunctions::GetXmlFile();
    WebVoting::readWebConfig(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(WebVoting::readWebConfig(path));
}
BENCHMARK(BM_ConfigAskedForAgain)->Unit(benchmark::kMicrosecond);

// A reply at the client's 32 MB bound, on the client's worker: the
// envelope itself one element of as many attributes as fit, a reply
// document that is one such element (the whole tree asked for), and a
// votes document whose every vote carries as many attributes as the bound
// lets through (the vote fetch's road: the root, then the votes read as a
// stream). The first two are refused.
void BM_ReplyAtItsBound(benchmark::State &state, const QByteArray &body, WebVoting::ReplyShape shape, bool votes)
{
    qint64 peak = 0;
    for (auto _ : state) {
        peak = PeakMemory::added([&] {
            const WebVoting::CallResult r = WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, shape);
            if (votes) {
                WebVoting::VoteReply reply;
                QString why;
                if (!r.ok() || !WebVoting::readVoteReply(r.bytes, 1, &reply, &why) || reply.votes.isEmpty())
                    state.SkipWithError("the votes were not read");
            } else if (r.ok()) {
                state.SkipWithError("the reply was read");
            }
        });
    }
    state.counters["MB"] = double(body.size()) / (1 << 20);
    state.counters["peak_MB"] = double(peak) / (1 << 20);
}
// Base64 takes four bytes for three: a document of three quarters of the
// bound fills it.
constexpr qsizetype kReplyDocument = kReplyBound / 4 * 3 - 4096;
BENCHMARK_CAPTURE(BM_ReplyAtItsBound, envelopeOneElement,
                  oneElement("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">",
                             "</soap:Envelope>", kReplyBound),
                  WebVoting::ReplyShape::Tree, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplyAtItsBound, documentOneElement, envelopeOf(oneElement({}, {}, kReplyDocument)),
                  WebVoting::ReplyShape::Tree, false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ReplyAtItsBound, votesAtTheBound,
                  envelopeOf(filled("<Votes>",
                                    "<V StudentID=\"s1\" Vote=\"A\" IdX=\"1\" Attempts=\"1\""
                                        + manyAttributes(WebVoting::kMaxXmlAttributes - 4) + "/>",
                                    "</Votes>", kReplyDocument)),
                  WebVoting::ReplyShape::RootOnly, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// A loopback web service on a thread of its own: every POST gets a canned
// envelope, the session start its ID and the fetch the 12,000-vote reply.
// Connections are kept alive, as the client keeps them.
class CannedService : public QObject
{
public:
    explicit CannedService(QByteArray fetchReply)
        : m_fetchReply(std::move(fetchReply))
    {
    }

    quint16 start()
    {
        moveToThread(&m_thread);
        m_thread.start();
        quint16 port = 0;
        QMetaObject::invokeMethod(
            this,
            [this, &port] {
                m_server = new QTcpServer(this);
                m_server->listen(QHostAddress::LocalHost, 0);
                port = m_server->serverPort();
                connect(m_server, &QTcpServer::newConnection, this, [this] {
                    while (QTcpSocket *socket = m_server->nextPendingConnection())
                        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                });
            },
            Qt::BlockingQueuedConnection);
        return port;
    }

    ~CannedService() override
    {
        QMetaObject::invokeMethod(this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

private:
    void serve(QTcpSocket *socket)
    {
        QByteArray &request = m_pending[socket];
        request += socket->readAll();
        for (;;) {
            const qsizetype headerEnd = request.indexOf("\r\n\r\n");
            if (headerEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : request.left(headerEnd).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (request.size() < headerEnd + 4 + length)
                return;
            const QByteArray body = request.mid(headerEnd + 4, length);
            request.remove(0, headerEnd + 4 + length);
            QByteArray reply;
            if (body.contains("FetchVotesMAC"))
                reply = m_fetchReply;
            else if (body.contains("StartSessionMAC"))
                reply = envelope("StartSessionMAC", "<Session ID=\"WS1\"/>");
            else
                reply = envelope("PostTotalMAC", "<Reply/>");
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
                          + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
        }
    }

    static QByteArray envelope(const char *method, const QByteArray &document)
    {
        return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><")
            + method + "Response xmlns=\"urn:x\"><" + method + "Result>" + WebVoting::base64Lines(document) + "</"
            + method + "Result></" + method + "Response></soap:Body></soap:Envelope>";
    }

    QThread m_thread;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QByteArray m_fetchReply;
};

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs the event loop until the client has no call under way.
void settle(WebVoting::Client &client)
{
    QEventLoop loop;
    QObject::connect(&client, &WebVoting::Client::callEnded, &loop, [&] {
        if (client.callsInFlight() == 0)
            loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (client.callsInFlight() > 0)
        loop.exec();
}

// A reply of new students only, about `megabytes` large, all of question 40.
QByteArray hostileReply(int megabytes)
{
    QByteArray inner = "<Votes>";
    for (int s = 0; inner.size() < (megabytes << 20); ++s)
        inner += "<V StudentID=\"s" + QByteArray::number(s) + "\" Vote=\"A\" IdX=\"40\" Attempts=\"1\"/>";
    inner += "</Votes>";
    return envelopeOf(inner);
}

void BM_FetchWindowThreadTime(benchmark::State &state, const QByteArray &reply, qsizetype students)
{
    CannedService service(reply);
    const quint16 port = service.start();
    AppInfo::setRootFolder(folder().path());
    QFile config(folder().filePath(QStringLiteral("Web_Voting_Config.Xml")));
    if (!config.open(QIODevice::WriteOnly))
        state.SkipWithError("no configuration file");
    config.write(QStringLiteral("<Config><Service wsHost=\"http://127.0.0.1:%1/service\" wsNameSpace=\"urn:x\"/></Config>")
                     .arg(port)
                     .toUtf8());
    config.close();
    Preferences::PrefsSetValue(QStringLiteral("EnableWebVoting"), QStringLiteral("TRUE"));
    Voting::SetCurrentSession(std::make_shared<Lecture>(QString()));
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    for (int q = 1; q <= 40; ++q)
        session->newPoll(QStringLiteral("Q%1").arg(q), QStringLiteral("A"));

    WebVoting::Client client;
    WebVoting::BrowserVoting voting(client);
    voting.startSession(QStringLiteral("<Session/>"));
    settle(client);
    if (!voting.active())
        state.SkipWithError("the web session did not open");
    double wall = 0;
    for (auto _ : state) {
        const double cpu = threadSeconds();
        const auto started = std::chrono::steady_clock::now();
        voting.tick();
        settle(client);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(threadSeconds() - cpu);
        if (voting.isThreadRunning())
            state.SkipWithError("a fetch did not end");
    }
    if (voting.studentWebPolling().size() != students)
        state.SkipWithError("the current question's votes were not merged");
    state.counters["wall_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
    state.SetLabel("window thread CPU per fetch");
    Voting::SetCurrentSession(nullptr);
}
BENCHMARK_CAPTURE(BM_FetchWindowThreadTime, votes12000, fetchReply(40, 300), 300)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);
// The first fetch takes the bound's 20,000 students; the later ones find
// nothing new.
BENCHMARK_CAPTURE(BM_FetchWindowThreadTime, hostile20MB, hostileReply(20), WebVoting::kMaxStudents)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const ProgramState state;
    Preferences::setStoreFile(folder().filePath(QStringLiteral("settings.json")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
