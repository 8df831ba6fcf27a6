// Browser voting's per-tick work: a fetch reply of 12,000 votes (40
// questions x 300 students) unwrapped, parsed and merged, and a 2 s tick
// going through 1,000 fetched records of the current question (none changed,
// and all changed).
#include "session/lecture.h"
#include "support/appinfo.h"
#include "support/preferences.h"
#include "webvoting/browservoting.h"
#include "webvoting/webconfig.h"
#include "webvoting/xmltree.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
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
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><FetchVotesMACResponse "
           "xmlns=\"urn:x\"><FetchVotesMACResult>"
        + WebVoting::base64Lines(inner) + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body></soap:Envelope>";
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
