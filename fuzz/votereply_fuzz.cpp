// A vote fetch's reply, read and merged as browser voting does: the input is
// the HTTP body (envelope) and, apart from it, the votes document itself;
// its first byte picks the question (1 to 4). What is merged must be what the
// session file keeps, stay within the bounds, record each change once, and
// merge again to no change.
#include "fuzzsupport.h"
#include "session/lecture.h"
#include "support/appinfo.h"
#include "support/programstate.h"
#include "webvoting/browservoting.h"
#include "webvoting/votereply.h"
#include "webvoting/webclient.h"

#include <QCoreApplication>

#include <cstdint>

namespace {

void mergeAndRecord(const WebVoting::VoteReply &reply)
{
    WebVoting::Client client;
    WebVoting::BrowserVoting voting(client);
    Lecture session{QString()};
    for (qint32 q = 1; q <= reply.question; ++q)
        session.newPoll(QStringLiteral("Q%1").arg(q), QStringLiteral("A"));
    const int merged = voting.mergeVotes(reply);
    Fuzz::check(merged >= 0 && merged <= reply.votes.size(), "more records changed than votes read");
    Fuzz::check(voting.studentWebPolling().size() <= WebVoting::kMaxStudents, "the students' bound did not hold");
    for (const webpolling &record : voting.studentWebPolling()) {
        Fuzz::check(!WebVoting::refusalOf(record.RemoteID).has_value(), "a refused ID was merged");
        Fuzz::check(record.QuestionIDX == reply.question, "a vote of another question was merged");
        Fuzz::check(!record.Vote.trimmed().isEmpty(), "a vote without a letter was merged");
    }
    const int recorded = voting.recordChanges(session, reply.question);
    Fuzz::check(recorded == voting.studentWebPolling().size(), "not every new vote was recorded once");
    Fuzz::check(voting.mergeVotes(reply) == 0, "the same reply merged again changed something");
    Fuzz::check(voting.recordChanges(session, reply.question) == 0, "a vote was recorded twice");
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
    AppInfo::setRootFolder(Fuzz::folder().path());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qint32 question = size == 0 ? 1 : 1 + data[0] % 4;

    const WebVoting::CallResult unwrapped =
        WebVoting::Client::unwrap(QStringLiteral("FetchVotesMAC"), bytes, WebVoting::ReplyShape::RootOnly);
    for (const QByteArray &document : {unwrapped.bytes, bytes}) {
        WebVoting::VoteReply reply;
        QString why;
        if (!WebVoting::readVoteReply(document, question, &reply, &why))
            continue;
        Fuzz::check(reply.question == question, "the reply names another question");
        Fuzz::check(reply.votes.size() <= WebVoting::kMaxStudents, "a reply holds more students than the bound");
        mergeAndRecord(reply);
    }
    return 0;
}
