// Browser voting's per-tick work: a fetch reply of 12,000 votes (40
// questions x 300 students) unwrapped, parsed and merged, and a 2 s tick
// going through 1,000 fetched records of the current question (none changed,
// and all changed). BM_FetchWindowThreadTime runs whole fetches against a
// loopback service on a thread of its own and reports the CPU time the
// window thread spends on each one: what a fetch every 2 s costs the windows.
// BM_ConfigAtItsBound and BM_ReplyAtItsBound read documents at their size
// bounds built to cost the XML reader the most (one element of every
// attribute, or elements each at the reader's bounds); they and
// BM_HostileReply read, at growing sizes, documents whose attributes share
// one local name under long namespace URIs (the cost of Qt's check for a
// repeated attribute) and a reply of empty elements read as a tree (its
// memory). BM_LongToken reads documents whose length is one comment, CDATA
// section, processing instruction, text or run of "]" (in which every piece
// the readers take ends), at 2 to 16 MB, with each reader.
// BM_ReplyStoppedWhileRead measures how soon the client's end stops a reply
// being read.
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

#include <atomic>
#include <chrono>
#include <ctime>
#include <stop_token>
#include <thread>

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
// merge nor the session grows with the reply; only the refused students'
// fingerprints do, 16 bytes or so each.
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

// The shape that costs Qt's check for a repeated attribute the most:
// `prefixes` namespace URIs of `uri` characters, equal but for their last
// ones, declared on the root (beside `rootDeclarations`), and leaves that
// each carry one local name under every prefix, so that each pair of a
// leaf's attributes compares two whole URIs. `before` and `after` stand
// inside the root around the leaves.
QByteArray sharedNamespaces(const QByteArray &root, const QByteArray &rootDeclarations, int prefixes, qsizetype uri,
                            const QByteArray &before, const QByteArray &after, qsizetype bytes)
{
    QByteArray declarations = rootDeclarations;
    QByteArray leaf = "<l";
    for (int p = 0; p < prefixes; ++p) {
        const QByteArray number = QByteArray::number(p);
        declarations += " xmlns:p" + number + "=\"urn:" + QByteArray(uri - 4 - number.size(), 'x') + number + '"';
        leaf += " p" + number + ":a=\"\"";
    }
    return filled('<' + root + declarations + '>' + before, leaf + "/>", after + "</" + root + '>', bytes);
}

// URIs of an eighth of the document between them (the costliest), or of
// 18 characters, the longest that the bound on their comparisons
// (kMaxXmlNameComparisons) lets a document of such leaves through with.
qsizetype costliest(qsizetype bytes, int prefixes)
{
    return bytes / 8 / prefixes;
}
constexpr qsizetype kLongestRead = 18;

QByteArray sharedNamespacesConfig(qsizetype bytes, bool read)
{
    const int prefixes = WebVoting::kMaxXmlNamespaces;
    return sharedNamespaces("Config", {}, prefixes, read ? kLongestRead : costliest(bytes, prefixes), {}, {}, bytes);
}

// The configuration of that shape at 256 KB, 512 KB and 1 MB, read on the
// window thread: refused, or read at the bound.
const bool registeredSharedNamespacesConfigs = [] {
    for (const bool read : {false, true}) {
        for (const int kilobytes : {256, 512, 1024}) {
            const std::string name = std::string("BM_ConfigAtItsBound/sharedNamespaces") + (read ? "Read" : "")
                + (kilobytes < 1024 ? std::to_string(kilobytes) + "KB" : "1MB");
            benchmark::RegisterBenchmark(name.c_str(), BM_ConfigAtItsBound,
                                         sharedNamespacesConfig(qsizetype(kilobytes) << 10, read), read)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

// A hostile reply on the client's worker, read as it would be (`shape`):
// the time, the peak memory and whether it was read.
void BM_HostileReply(benchmark::State &state, const QByteArray &body, WebVoting::ReplyShape shape)
{
    qint64 peak = 0;
    bool read = false;
    for (auto _ : state) {
        peak = PeakMemory::added(
            [&] { read = WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), body, shape).ok(); });
    }
    state.counters["MB"] = double(body.size()) / (1 << 20);
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.SetLabel(read ? "read" : "refused");
}

// The reply document of that shape, read as a tree.
QByteArray sharedNamespacesDocument(qsizetype bytes)
{
    const qsizetype document = bytes / 4 * 3 - 4096;
    const int prefixes = WebVoting::kMaxXmlNamespaces;
    return envelopeOf(sharedNamespaces("Votes", {}, prefixes, costliest(document, prefixes), {}, {}, document));
}

// The envelope itself of that shape (its header) before a small votes
// document (the response element declares one namespace more).
QByteArray sharedNamespacesEnvelope(qsizetype bytes, bool read)
{
    const int prefixes = WebVoting::kMaxXmlNamespaces - 2;
    return sharedNamespaces("soap:Envelope", " xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"", prefixes,
                            read ? kLongestRead : costliest(bytes, prefixes), "<soap:Header>",
                            "</soap:Header><soap:Body><FetchVotesMACResponse xmlns=\"urn:x\"><FetchVotesMACResult>"
                                + WebVoting::base64Lines("<Votes/>")
                                + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body>",
                            bytes);
}

#define HOSTILE_REPLY(name, body, shape) \
    BENCHMARK_CAPTURE(BM_HostileReply, name, body, WebVoting::ReplyShape::shape) \
        ->Unit(benchmark::kMillisecond)                                          \
        ->Iterations(1)
HOSTILE_REPLY(document1MB, sharedNamespacesDocument(1 << 20), Tree);
HOSTILE_REPLY(document4MB, sharedNamespacesDocument(4 << 20), Tree);
HOSTILE_REPLY(document8MB, sharedNamespacesDocument(8 << 20), Tree);
HOSTILE_REPLY(document32MB, sharedNamespacesDocument(kReplyBound), Tree);
HOSTILE_REPLY(envelope1MB, sharedNamespacesEnvelope(1 << 20, false), RootOnly);
HOSTILE_REPLY(envelope4MB, sharedNamespacesEnvelope(4 << 20, false), RootOnly);
HOSTILE_REPLY(envelope8MB, sharedNamespacesEnvelope(8 << 20, false), RootOnly);
HOSTILE_REPLY(envelope32MB, sharedNamespacesEnvelope(kReplyBound, false), RootOnly);
HOSTILE_REPLY(envelopeRead1MB, sharedNamespacesEnvelope(1 << 20, true), RootOnly);
HOSTILE_REPLY(envelopeRead8MB, sharedNamespacesEnvelope(8 << 20, true), RootOnly);
HOSTILE_REPLY(envelopeRead32MB, sharedNamespacesEnvelope(kReplyBound, true), RootOnly);
// A reply document of empty elements at the bound, read as a tree.
HOSTILE_REPLY(emptyElements32MB, envelopeOf(filled("<Votes>", "<e/>", "</Votes>", kReplyDocument)), Tree);
#undef HOSTILE_REPLY

// ---------------------------------------------------------------- one long token

// The shapes of one long token: a comment, a CDATA section, a processing
// instruction, plain text of the same length to compare with, and text that
// is one run of "]", where no piece may end before a ">" that follows.
enum class LongToken { Comment, CData, Instruction, Text, Brackets };

// `content` as one token of that kind.
QByteArray asToken(LongToken kind, const QByteArray &content)
{
    switch (kind) {
    case LongToken::Comment:
        return "<!--" + content + "-->";
    case LongToken::CData:
        return "<![CDATA[" + content + "]]>";
    case LongToken::Instruction:
        return "<?pi " + content + "?>";
    case LongToken::Brackets:
        return QByteArray(content.size(), ']');
    case LongToken::Text:
        break;
    }
    return content;
}

// About `bytes` of prose, which no token kind ends early.
QByteArray prose(qsizetype bytes)
{
    const QByteArray line = "the quick brown fox jumps over the lazy dog 0123456789\n";
    return line.repeated(bytes / line.size() + 1).left(bytes);
}

// A votes document of one vote and one long token beside it, about `bytes`.
QByteArray votesWithLongToken(LongToken kind, qsizetype bytes)
{
    return "<Votes><V StudentID=\"s1\" Vote=\"A\" IdX=\"1\" Attempts=\"1\"/>" + asToken(kind, prose(bytes))
        + "</Votes>";
}

// A vote fetch's envelope of about `bytes` whose length is one long token:
// a comment, an instruction or a run of "]" in its body before a small
// result, or its result (the Base64 of a document of votes) in a CDATA
// section or as plain text.
QByteArray envelopeWithLongToken(LongToken kind, qsizetype bytes)
{
    QByteArray result;
    QByteArray before;
    if (kind == LongToken::CData || kind == LongToken::Text) {
        QByteArray inner = "<Votes>";
        const qsizetype document = bytes / 4 * 3 / 77 * 76;
        for (int s = 0; inner.size() < document; ++s)
            inner += "<V StudentID=\"s" + QByteArray::number(s) + "\" Vote=\"A\" IdX=\"1\" Attempts=\"1\"/>";
        result = asToken(kind, WebVoting::base64Lines(inner + "</Votes>"));
    } else {
        before = asToken(kind, prose(bytes));
        result = WebVoting::base64Lines("<Votes/>");
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
        + before + "<FetchVotesMACResponse xmlns=\"urn:x\"><FetchVotesMACResult>" + result
        + "</FetchVotesMACResult></FetchVotesMACResponse></soap:Body></soap:Envelope>";
}

enum class Reader { Tree, Votes, Envelope };

// One reader reading a document of one long token: the CPU time for each
// byte (`per_byte`, which stays about the same from 2 MB to 16 MB when
// the cost is in proportion to the size) and the peak memory.
void BM_LongToken(benchmark::State &state, Reader reader, LongToken kind, qsizetype bytes)
{
    const QByteArray document =
        reader == Reader::Envelope ? envelopeWithLongToken(kind, bytes) : votesWithLongToken(kind, bytes);
    qint64 peak = 0;
    for (auto _ : state) {
        peak = PeakMemory::added([&] {
            bool read = false;
            if (reader == Reader::Tree) {
                const std::optional<WebVoting::XmlElement> root = WebVoting::parseXml(document);
                read = root && root->children.size() == 1;
            } else if (reader == Reader::Votes) {
                WebVoting::VoteReply reply;
                QString why;
                read = WebVoting::readVoteReply(document, 1, &reply, &why) && reply.votes.size() == 1;
            } else {
                read = WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), document,
                                                 WebVoting::ReplyShape::RootOnly)
                           .ok();
            }
            if (!read)
                state.SkipWithError("the document was not read");
        });
    }
    state.counters["MB"] = double(document.size()) / (1 << 20);
    state.counters["per_byte"] = benchmark::Counter(
        double(document.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = double(peak) / (1 << 20);
}

const bool registeredLongTokens = [] {
    const std::pair<Reader, const char *> readers[] = {
        {Reader::Tree, "tree"}, {Reader::Votes, "votes"}, {Reader::Envelope, "envelope"}};
    const std::pair<LongToken, const char *> kinds[] = {{LongToken::Comment, "comment"},
                                                        {LongToken::CData, "cdata"},
                                                        {LongToken::Instruction, "instruction"},
                                                        {LongToken::Text, "text"},
                                                        {LongToken::Brackets, "brackets"}};
    for (const auto &[reader, readerName] : readers) {
        for (const auto &[kind, kindName] : kinds) {
            for (const int megabytes : {2, 4, 8, 16}) {
                const std::string name = std::string("BM_LongToken/") + readerName + '/' + kindName + '/'
                    + std::to_string(megabytes) + "MB";
                benchmark::RegisterBenchmark(name.c_str(), BM_LongToken, reader, kind, qsizetype(megabytes) << 20)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    return true;
}();

// How soon the client's end stops a reply being read on its worker: a
// 32 MB reply, read as the vote fetch reads it (envelope, root, votes),
// asked to stop every 100 ms into its reading; the longest and the mean
// time from the stop to the reading's end. The slowest reply of votes to
// read (votes at the attribute bound), and one long token: the result in a
// CDATA section, a comment.
void BM_ReplyStoppedWhileRead(benchmark::State &state, QByteArray (*make)())
{
    const QByteArray body = make();
    double longest = 0;
    double sum = 0;
    int stops = 0;
    for (auto _ : state) {
        for (int ms = 0;; ms += 100) {
            std::stop_source stop;
            std::atomic<bool> ended = false;
            std::thread reading([&] {
                const WebVoting::CallResult r = WebVoting::Client::unwrap(
                    QStringLiteral("FetchVotesMAC"), body, WebVoting::ReplyShape::RootOnly, stop.get_token());
                WebVoting::VoteReply reply;
                QString why;
                if (r.ok())
                    WebVoting::readVoteReply(r.bytes, 1, &reply, &why, stop.get_token());
                ended = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            const bool late = ended;
            const auto asked = std::chrono::steady_clock::now();
            stop.request_stop();
            reading.join();
            if (late)
                break;
            const double took =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
            longest = std::max(longest, took);
            sum += took;
            ++stops;
        }
    }
    state.counters["stops"] = stops;
    state.counters["longest_ms"] = longest;
    state.counters["mean_ms"] = stops > 0 ? sum / stops : 0;
}
QByteArray votesAtTheBound()
{
    return envelopeOf(filled("<Votes>",
                             "<V StudentID=\"s1\" Vote=\"A\" IdX=\"1\" Attempts=\"1\""
                                 + manyAttributes(WebVoting::kMaxXmlAttributes - 4) + "/>",
                             "</Votes>", kReplyDocument));
}
QByteArray resultInCData()
{
    return envelopeWithLongToken(LongToken::CData, kReplyBound - 4096);
}
QByteArray oneComment()
{
    return envelopeWithLongToken(LongToken::Comment, kReplyBound - 4096);
}
BENCHMARK_CAPTURE(BM_ReplyStoppedWhileRead, votesAtTheBound, &votesAtTheBound)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_ReplyStoppedWhileRead, resultInCData, &resultInCData)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_ReplyStoppedWhileRead, oneComment, &oneComment)->Unit(benchmark::kMillisecond)->Iterations(1);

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
