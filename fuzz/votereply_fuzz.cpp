// A vote fetch's reply, read and merged as browser voting does: the input is
// the HTTP body (envelope) and, apart from it, the votes document itself;
// its first byte picks the question (1 to 4). What is merged must be what the
// session file keeps, stay within the bounds, record each change once, and
// merge again to no change.
#include "session/lecture.h"
#include "support/appinfo.h"
#include "support/programstate.h"
#include "webvoting/browservoting.h"
#include "webvoting/votereply.h"
#include "webvoting/webclient.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "%s\n", what);
        std::abort();
    }
}

void mergeAndRecord(const WebVoting::VoteReply &reply)
{
    WebVoting::Client client;
    WebVoting::BrowserVoting voting(client);
    Lecture session{QString()};
    for (qint32 q = 1; q <= reply.question; ++q)
        session.newPoll(QStringLiteral("Q%1").arg(q), QStringLiteral("A"));
    const int merged = voting.mergeVotes(reply);
    check(merged >= 0 && merged <= reply.votes.size(), "more records changed than votes read");
    check(voting.studentWebPolling().size() <= WebVoting::kMaxStudents, "the students' bound did not hold");
    for (const webpolling &record : voting.studentWebPolling()) {
        check(!WebVoting::refusalOf(record.RemoteID).has_value(), "a refused ID was merged");
        check(record.QuestionIDX == reply.question, "a vote of another question was merged");
        check(!record.Vote.trimmed().isEmpty(), "a vote without a letter was merged");
    }
    const int recorded = voting.recordChanges(session, reply.question);
    check(recorded == voting.studentWebPolling().size(), "not every new vote was recorded once");
    check(voting.mergeVotes(reply) == 0, "the same reply merged again changed something");
    check(voting.recordChanges(session, reply.question) == 0, "a vote was recorded twice");
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each input starts from a fresh program state, with a private course
    // folder of its own.
    const ProgramState state;
    AppInfo::setRootFolder(folder().path());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 question = size == 0 ? 1 : 1 + data[0] % 4;

    const WebVoting::CallResult unwrapped =
        WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), bytes, WebVoting::ReplyShape::RootOnly);
    for (const QByteArray &document : {unwrapped.bytes, bytes}) {
        WebVoting::VoteReply reply;
        QString why;
        if (!WebVoting::readVoteReply(document, question, &reply, &why))
            continue;
        check(reply.question == question, "the reply names another question");
        check(reply.votes.size() <= WebVoting::kMaxStudents, "a reply holds more students than the bound");
        mergeAndRecord(reply);
    }
    return 0;
}
