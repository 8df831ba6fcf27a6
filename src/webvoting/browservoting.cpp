#include "webvoting/browservoting.h"

#include "session/currentsession.h"
#include "session/foldedkey.h"
#include "session/lecture.h"
#include "session/modgeneralfunctions.h"
#include "support/appinfo.h"
#include "support/courseaccess.h"
#include "support/dialogutils.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/variantconv.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webconfig.h"
#include "webvoting/xmlescape.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <limits>

namespace WebVoting {
namespace {

const QChar kQ(34);

QString quoted(const QString &value)
{
    return kQ + xmlEscape(value) + kQ;
}

// Students are told apart as the session tells its participants apart:
// two IDs the session keeps as two rows are two students here too.
QString normalised(const QString &id)
{
    return FoldedKey::folded(id.trimmed());
}

QString number(double value)
{
    return QString::number(value);
}

// What a call was doing, for the instructor.
QString stepOf(const QString &method)
{
    static const QHash<QString, QString> steps = {
        {QStringLiteral("StartSessionMAC"), QStringLiteral("Opening the web session")},
        {QStringLiteral("EndSessionMAC"), QStringLiteral("Ending the web session")},
        {QStringLiteral("StartPollingMAC"), QStringLiteral("Announcing the question")},
        {QStringLiteral("EndPollingMAC"), QStringLiteral("Ending the question")},
        {QStringLiteral("FetchVotesMAC"), QStringLiteral("Fetching the browser votes")},
        {QStringLiteral("PostTotalMAC"), QStringLiteral("Posting the answer totals")},
    };
    return steps.value(method, method);
}

// Why a call failed and what to do, in plain words.
QString whyAndWhatToDo(const CallResult &r)
{
    using Failure = CallResult::Failure;
    using Outcome = CallResult::Outcome;
    const QString config = QStringLiteral("Web_Voting_Config.Xml");
    if (r.outcome == Outcome::NotConfigured)
        return QStringLiteral("%1 names no service address or namespace. Add wsHost and wsNameSpace to it.").arg(config);
    if (r.outcome == Outcome::Refused) {
        const QString said = r.error.isEmpty() ? QString() : QStringLiteral(" (\"%1\")").arg(r.error);
        return QStringLiteral("The web service refused the request%1. If it names the login, check the e-mail address "
                              "and password in the browser-voting setup of the settings.")
            .arg(said);
    }
    const auto noAnswer = [](const QString &how) {
        return QStringLiteral("The web service did not answer %1. Check this computer's network connection.").arg(how);
    };
    const auto unusableAnswer = [](const QString &what) {
        return QStringLiteral("The web service answered, but %1. If this goes on, tell the web service's support.")
            .arg(what);
    };
    if (r.outcome == Outcome::EmptyReply)
        return unusableAnswer(QStringLiteral("its reply was empty"));
    switch (r.failure) {
    case Failure::None:
    case Failure::NoConnection:
        return noAnswer(QStringLiteral("(%1)").arg(r.reason));
    case Failure::TimedOut:
        return noAnswer(QStringLiteral("within %1").arg(r.reason));
    case Failure::LoginRefused:
        if (!r.basicLogin)
            return QStringLiteral("The web service asks for a login (%1), and Tallix sent none: %2 does not switch "
                                  "the login on (AuthFlag). If the service gave you a user name and password for "
                                  "it, write them into %2 (AuthUsr, AuthPwd, in Base64) with AuthFlag=\"TRUE\".")
                .arg(r.reason, config);
        return QStringLiteral("The web service refused this program's login (%1). Check the user name and password "
                              "(AuthUsr, AuthPwd) in %2.")
            .arg(r.reason, config);
    case Failure::Redirected:
        return QStringLiteral("The web service sends its calls to another address (%1). Check the service address "
                              "(wsHost) in %2.")
            .arg(r.reason, config);
    case Failure::TooLarge:
        return unusableAnswer(r.what());
    case Failure::HttpError:
        // An error status is an answer of its own, not a reply misread.
        return QStringLiteral("The web service answered %1 instead of a reply. If this goes on, check the service "
                              "address (wsHost) in %2, or tell the web service's support.")
            .arg(r.reason, config);
    case Failure::Unreadable:
        return unusableAnswer(QStringLiteral("its reply could not be read (%1)").arg(r.reason));
    case Failure::Untrusted:
        return QStringLiteral("This computer does not trust the web service's certificate (%1). Check the service "
                              "address (wsHost) in %2, or have the service's certificate authority installed.")
            .arg(r.reason, config);
    case Failure::PlainHttp:
        return QStringLiteral("The password was held back: the service address in %1 is a plain http address of "
                              "another computer, and passwords go only over https. Write the service's https "
                              "address into the file.")
            .arg(config);
    case Failure::BadAddress:
        return QStringLiteral("The service address (wsHost) in %1 is no http or https address. Correct it.").arg(config);
    case Failure::ConfigBroken: {
        // The reader's reason may end a sentence of its own.
        QString why = r.reason.trimmed();
        while (why.endsWith(u'.'))
            why.chop(1);
        return QStringLiteral("%1 cannot be read: %2. Correct the file, or put a working copy in its place.")
            .arg(config, why);
    }
    }
    return r.what();
}

QString students(int count)
{
    return count == 1 ? QStringLiteral("1 student") : QStringLiteral("%1 students").arg(count);
}

QString refusalText(Refusal why, int count)
{
    const QString who = students(count);
    const QString has = count == 1 ? QStringLiteral("has") : QStringLiteral("have");
    switch (why) {
    case Refusal::NoID:
        return QStringLiteral("Votes came without a student ID.");
    case Refusal::TooLong:
        return QStringLiteral("%1 %2 an ID longer than %3 characters.").arg(who, has).arg(kMaxStudentID);
    case Refusal::Formula:
        return QStringLiteral("%1 %2 an ID beginning with =, +, - or @, which a spreadsheet opening the session file "
                              "would run as a formula.")
            .arg(who, has);
    case Refusal::NotKept:
        return QStringLiteral("%1 %2 an ID with a comma, a double quote or a control character, which the session "
                              "file cannot keep.")
            .arg(who, has);
    case Refusal::TooMany:
        return QStringLiteral("%1 came after the first %2 students of this session.").arg(who).arg(kMaxStudents);
    case Refusal::LikeRemote:
        return QStringLiteral("%1 %2 an ID written like a remote's (# and eight hexadecimal digits), which the "
                              "session would count as that remote.")
            .arg(who, has);
    }
    return QString();
}

// The bar's ticks record the fetched votes of this poll: it is asked and
// runs, neither held back by the frequency-code warning nor stopped.
bool ticksRecordInto(const PollData *poll)
{
    return poll && !poll->startHeldBack && poll->StopDate.isNull();
}

// The service did not take the call: its answer said so (a refusal, an
// error status, a refused login, a redirect), or nothing was sent. A call
// that got no answer, or one that could not be read, may have been taken.
bool certainlyNotTaken(const CallResult &r)
{
    using Failure = CallResult::Failure;
    if (r.outcome == CallResult::Outcome::Refused || r.outcome == CallResult::Outcome::NotConfigured)
        return true;
    switch (r.failure) {
    case Failure::HttpError:
    case Failure::LoginRefused:
    case Failure::Redirected:
    case Failure::Untrusted:
    case Failure::PlainHttp:
    case Failure::BadAddress:
    case Failure::ConfigBroken:
        return true;
    case Failure::None:
    case Failure::NoConnection:
    case Failure::TimedOut:
    case Failure::TooLarge:
    case Failure::Unreadable:
        break;
    }
    return false;
}

// Only what tells a failure; the reply's bytes are not kept.
CallResult failureOf(const CallResult &result)
{
    CallResult kept;
    kept.outcome = result.outcome;
    kept.failure = result.failure;
    kept.error = result.error;
    kept.reason = result.reason;
    kept.basicLogin = result.basicLogin;
    return kept;
}

} // namespace

BrowserVoting::BrowserVoting(Client &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
    m_clock.start();
    m_wake.setSingleShot(true);
    connect(&m_wake, &QTimer::timeout, this, &BrowserVoting::runNextStep);
    // Aimed at the deadline every call keeps to, and precise: the wait ends
    // neither before it nor long after.
    m_finishWait.setSingleShot(true);
    m_finishWait.setTimerType(Qt::PreciseTimer);
}

bool BrowserVoting::enabled()
{
    return modGeneralFunctions::webVotingEnabled();
}

bool BrowserVoting::sessionUsable() const
{
    return sessionOpenOrOpening() && modGeneralFunctions::webVotingSwitchedOn();
}

bool BrowserVoting::active() const
{
    return m_sessionOpen && modGeneralFunctions::webVotingSwitchedOn() && !m_sessionID.trimmed().isEmpty();
}

QList<Param> BrowserVoting::login(const WebConfig &config)
{
    return {{QStringLiteral("pVarInstEmail"), config.userName}, {QStringLiteral("pVarInstPwd"), config.password, true}};
}

bool BrowserVoting::retryPending() const
{
    const qint64 now = m_clock.elapsed();
    for (const Step &step : m_steps) {
        if (!step.running && step.retryAt > now)
            return true;
    }
    return false;
}

int BrowserVoting::failuresStanding() const
{
    int failures = 0;
    for (const Failing &f : m_failing)
        failures += f.times;
    return failures;
}

bool BrowserVoting::inTrouble() const
{
    return failuresStanding() >= kTroubleAfter || m_sessionStartFailed || !m_refused.isEmpty() || m_refusedUncounted
        || m_givenUpCount > 0 || m_configGone;
}

QString BrowserVoting::stillWaiting(const Step &step)
{
    switch (step.kind) {
    case Step::Kind::Announce:
        return QStringLiteral("the announcement of question %1").arg(step.number);
    case Step::Kind::End:
        return step.endTaken ? QStringLiteral("the last browser votes of question %1").arg(step.number)
                             : QStringLiteral("the end of question %1 and its last browser votes").arg(step.number);
    case Step::Kind::Totals:
        return QStringLiteral("the answer totals of question %1").arg(step.number);
    case Step::Kind::SessionEnd:
        break;
    }
    return QStringLiteral("the end of the web session");
}

QString BrowserVoting::troubleText() const
{
    QStringList parts;
    if (m_sessionStartFailed) {
        parts << QStringLiteral("Browser voting: the web session could not be opened at Start, so no browser votes "
                                "are taken in this session.")
              << whyAndWhatToDo(m_startFailure)
              << QStringLiteral("Then quit Tallix and start the session again.");
    } else if (failuresStanding() >= kTroubleAfter || m_givenUpCount > 0) {
        // What still fails, the latest first: a kind of call that succeeded
        // since is no longer told.
        QList<QMap<QString, Failing>::const_iterator> failing;
        for (auto f = m_failing.cbegin(); f != m_failing.cend(); ++f)
            failing.append(f);
        std::sort(failing.begin(), failing.end(), [](const auto &a, const auto &b) { return a->when > b->when; });
        for (const auto &f : std::as_const(failing)) {
            const QString times = f->times == 1 ? QString() : QStringLiteral(" (%1 calls in a row)").arg(f->times);
            parts << QStringLiteral("Browser voting: %1 failed%2.").arg(stepOf(f.key()), times)
                  << whyAndWhatToDo(f->last);
        }
        const qint64 now = m_clock.elapsed();
        for (qsizetype i = 0; i < m_steps.size(); ++i) {
            const Step &step = m_steps.at(i);
            if (step.running || step.retryAt <= now)
                continue;
            const qsizetype after = m_steps.size() - 1 - i;
            parts << QStringLiteral("Still to reach the service: %1%2.")
                         .arg(stillWaiting(step),
                              after == 0 ? QString()
                                         : QStringLiteral(", then %1 more %2")
                                               .arg(after)
                                               .arg(after == 1 ? QStringLiteral("step") : QStringLiteral("steps")));
            break;
        }
        if (m_givenUpCount > 0) {
            QStringList what;
            for (const GivenUp &g : m_givenUp)
                what << g.what;
            const int more = m_givenUpCount - int(m_givenUp.size());
            if (more > 0)
                what << QStringLiteral("%1 more").arg(more);
            parts << QStringLiteral("Given up, never to reach the service: %1.").arg(what.join(QStringLiteral("; ")));
        }
        parts << QStringLiteral("Votes already fetched are kept in the session file. A call that fails is asked "
                                "again, %1 times at most, and then given up.")
                     .arg(kMaxTries - 1);
    }
    if (m_configGone) {
        if (!parts.isEmpty())
            parts << QString();
        parts << QStringLiteral("Browser voting: %1. This web session goes on with the service's address and login "
                                "read when it started; a new Start needs the file in its place.")
                     .arg(m_configGoneWhy);
    }
    int refused = 0;
    for (const int n : m_refusedCounts)
        refused += n;
    if (refused > 0 || m_refusedUncounted) {
        if (!parts.isEmpty())
            parts << QString();
        parts << QStringLiteral("Browser voting: the votes of %1%2 are not taken:")
                     .arg(m_refusedUncounted ? QStringLiteral("more than ") : QString(), students(refused));
        for (int r = 0; r < kRefusals; ++r) {
            if (m_refusedCounts[size_t(r)] > 0)
                parts << refusalText(Refusal(r), m_refusedCounts[size_t(r)]);
        }
        // What to do depends on why: an ID the students can mend, or more
        // students than any class.
        if (refused > m_refusedCounts[size_t(Refusal::TooMany)])
            parts << QStringLiteral("Ask them to sign in to browser voting with their usual student ID.");
        if (m_refusedCounts[size_t(Refusal::TooMany)] > 0 || m_refusedUncounted) {
            parts << QStringLiteral("Tallix takes at most %1 into one web session, more than any class has: ask the "
                                    "web service's provider why the votes it sends name more.")
                         .arg(students(int(kMaxStudents)));
        }
    }
    return parts.join(u'\n');
}

bool BrowserVoting::noteOutcome(const QString &method, const CallResult &result)
{
    bool waited = false;
    if (result.outcome == CallResult::Outcome::Ok) {
        m_failing.remove(method);
        forgetGivenUp(method);
        // The service is reached again: a step that waits to be asked again
        // because it reached none goes now (the caller runs the steps). One
        // the service answered with an error keeps its wait.
        for (Step &step : m_steps) {
            if (!step.running && step.retryAt > 0 && step.unreached) {
                step.retryAt = 0;
                waited = true;
            }
        }
    } else if (result.outcome != CallResult::Outcome::NotConfigured) {
        Failing &f = m_failing[method];
        ++f.times;
        f.last = failureOf(result);
        f.when = ++m_failureCount;
    }
    updateTrouble();
    return waited;
}

void BrowserVoting::updateTrouble()
{
    const bool trouble = inTrouble();
    const QString text = trouble ? troubleText() : QString();
    if (trouble != m_trouble || text != m_troubleText) {
        m_trouble = trouble;
        m_troubleText = text;
        emit troubleChanged(m_trouble);
    }
}

void BrowserVoting::noteRefused(const QList<RefusedStudent> &refused, bool more)
{
    std::array<int, kRefusals> fresh{};
    int freshCount = 0;
    const bool uncountedBefore = m_refusedUncounted;
    for (const RefusedStudent &r : refused) {
        if (m_refused.contains(r.fingerprint))
            continue;
        // Past the bound no more are kept: a hostile service cannot grow
        // the table, nor the log, without end; the words then say "more
        // than".
        if (m_refused.size() >= kMaxRefusedCounted) {
            m_refusedUncounted = true;
            continue;
        }
        m_refused.insert(r.fingerprint);
        ++fresh[size_t(r.why)];
        ++freshCount;
    }
    m_refusedUncounted = m_refusedUncounted || more;
    if (m_refusedUncounted && !uncountedBefore) {
        LogFileUtils::LogAction(QStringLiteral("Browser votes refused for more students than Tallix counts one by "
                                               "one (%1); they are no longer counted")
                                    .arg(kMaxRefusedCounted));
    }
    if (freshCount == 0) {
        if (m_refusedUncounted != uncountedBefore)
            updateTrouble();
        return;
    }
    QStringList why;
    for (int r = 0; r < kRefusals; ++r) {
        m_refusedCounts[size_t(r)] += fresh[size_t(r)];
        if (fresh[size_t(r)] > 0)
            why << refusalText(Refusal(r), fresh[size_t(r)]);
    }
    LogFileUtils::LogAction(QStringLiteral("Browser votes refused for %1 more %2: %3")
                                .arg(freshCount)
                                .arg(freshCount == 1 ? QStringLiteral("student") : QStringLiteral("students"))
                                .arg(why.join(u' ')));
    updateTrouble();
}

void BrowserVoting::forgetVotes()
{
    m_votes.clear();
    m_voteIndex.clear();
    m_recorded.clear();
    m_ended.clear();
    m_refused.clear();
    m_refusedCounts.fill(0);
    m_refusedUncounted = false;
    updateTrouble();
}

void BrowserVoting::checkConfigFile()
{
    // The file is named where the start read it: once the course folder is
    // gone, the place a new start would look (the folder itself, as
    // "Resources" is gone too) is not where it was.
    const QString path = m_configFile;
    const bool gone = m_sessionOpen && !QFileInfo::exists(path) && !QFileInfo::exists(m_client.configPath());
    if (gone == m_configGone)
        return;
    m_configGone = gone;
    if (gone) {
        m_configGoneWhy = CourseAccess::insideGoneFolder(path)
            ? QStringLiteral("the course folder %1 is gone (moved away, renamed or deleted), and with it "
                             "Web_Voting_Config.Xml")
                  .arg(QDir::toNativeSeparators(QDir::cleanPath(AppInfo::rootFolder())))
            : QStringLiteral("Web_Voting_Config.Xml is no longer in the course folder");
        LogFileUtils::LogAction(QStringLiteral("Browser voting: %1 (%2); the web session goes on with what it read "
                                               "at its start")
                                    .arg(m_configGoneWhy, QDir::toNativeSeparators(path)));
    } else {
        LogFileUtils::LogAction(QStringLiteral("Browser voting: Web_Voting_Config.Xml is back"));
    }
    updateTrouble();
}

void BrowserVoting::followSession(const std::shared_ptr<Lecture> &session)
{
    // Question numbers restart with every session: what was fetched and
    // recorded for another session must not go into this one.
    if (session != m_followed.lock()) {
        m_followed = session;
        m_announced.clear();
        forgetVotes();
    }
}

// ---------------------------------------------------------------- payloads

QString BrowserVoting::announcementPayload(const QString &sessionID, const Lecture &session)
{
    return QStringLiteral("<Session ID =") + quoted(sessionID.trimmed()) + QStringLiteral(">") + announcedPoll(session)
        + QStringLiteral("</Session>");
}

QString BrowserVoting::announcedPoll(const Lecture &session)
{
    const std::shared_ptr<PollData> poll = session.poll(-1);
    const qint32 index = session.pollIndex();
    const bool anonymous = session.arrAnonymousPolling(index);
    QString text = QStringLiteral("<Poll IdX =") + quoted(QString::number(index + 1));
    text += QStringLiteral(" QuestionName =") + quoted(poll ? poll->Name : QString());
    text += QStringLiteral(" SessionPoints =") + quoted(number(session.participationPoints));
    text += QStringLiteral(" PartReq =") + quoted(QString::number(session.participationRequirement));
    text += QStringLiteral(" PerfPoints =") + quoted(number(session.performancePoints()));
    text += QStringLiteral(" CorrectPoints =") + quoted(QString::number(session.minimumCorrect));
    text += QStringLiteral(" PartPoints =") + quoted(number(session.participationPoints));
    text += QStringLiteral(" CapPoints =") + quoted(number(session.maximumPerformancePoints()));
    text += QStringLiteral("  TimerMode =")
        + quoted(Preferences::PrefsText(QStringLiteral("TimerMode"), QString()).trimmed());
    text += QStringLiteral(" TimerVal =") + quoted(Preferences::PrefsText(QStringLiteral("Timer"), QString()).trimmed());
    text += QStringLiteral(" AnonPoll=") + quoted(anonymous ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    text += QStringLiteral(" QuestionText=") + quoted(QString());
    text += QStringLiteral(" CorrectChoice=")
        + quoted(MoreStringStuff::VoteLabel(poll ? poll->correctAnswer() : 0));
    text += QStringLiteral("/>");
    return text;
}

QString BrowserVoting::totalsPayload(const QString &sessionID, const Lecture &session, qint32 pollIndex)
{
    const qint32 index = pollIndex < 0 ? session.pollIndex() : pollIndex;
    const std::shared_ptr<PollData> poll = session.poll(index);
    const QString id = sessionID.trimmed();
    QString correct = MoreStringStuff::VoteLabel(poll ? poll->correctAnswer() : 0).trimmed();
    if (correct.toUpper() == QLatin1String("?"))
        correct.clear();
    std::array<qint32, 6> counts{};
    if (poll)
        counts = poll->Counts;
    // An anonymous question read back keeps its totals apart from the rows;
    // without stored totals the poll's own counts stand.
    if (session.arrAnonymousPolling(index)) {
        if (const clsResponses *stored = session.storedResponses(index))
            for (qint32 a = 1; a <= 5; ++a)
                counts[size_t(a)] = stored->response(a);
    }
    QString text = QStringLiteral("<Session ID =") + quoted(id) + QStringLiteral(">");
    text += QStringLiteral("<Cd ID=") + quoted(id);
    text += QStringLiteral(" IdX=") + quoted(QString::number(index + 1));
    text += QStringLiteral(" qName=") + quoted(poll ? poll->Name : QString());
    const char *letters[] = {"", " A=", " B=", " C=", " D=", " E="};
    for (int a = 1; a <= 5; ++a)
        text += QLatin1String(letters[a]) + quoted(QString::number(counts[size_t(a)]));
    text += QStringLiteral(" CorrectAnswer=") + quoted(correct);
    text += QStringLiteral("/></Session>");
    return text;
}

QString BrowserVoting::questionEndPayload(const QString &sessionID, qint32 pollNumber)
{
    return QStringLiteral("<Session ID =") + quoted(sessionID.trimmed()) + QStringLiteral("><Poll IdX =")
        + quoted(QString::number(pollNumber)) + QStringLiteral("/></Session>");
}

QString BrowserVoting::sessionEndPayload(const QString &sessionID, const QString &courseName)
{
    return QStringLiteral("<Session ID =") + quoted(sessionID.trimmed()) + QStringLiteral("><Cd CourseName=")
        + quoted(courseName.trimmed()) + QStringLiteral("/></Session>");
}

// ---------------------------------------------------------------- votes

int BrowserVoting::mergeVotes(const VoteReply &reply)
{
    noteRefused(reply.refused, reply.moreRefused);
    int changed = 0;
    QList<RefusedStudent> tooMany;
    for (const StudentVote &v : reply.votes) {
        const auto found = m_voteIndex.constFind(v.key);
        if (found == m_voteIndex.constEnd()) {
            if (m_votes.size() >= kMaxStudents) {
                tooMany.append({refusalFingerprint(v.key), Refusal::TooMany});
                continue;
            }
            webpolling record;
            record.RemoteID = v.student;
            record.Vote = v.vote;
            record.nTries = v.attempts;
            record.QuestionIDX = reply.question;
            m_voteIndex.insert(v.key, m_votes.size());
            m_votes.append(record);
            ++changed;
            continue;
        }
        webpolling &record = m_votes[*found];
        if (record.Vote == v.vote && record.nTries == v.attempts && record.QuestionIDX == reply.question)
            continue;
        record.Vote = v.vote;
        record.nTries = v.attempts;
        record.QuestionIDX = reply.question;
        ++changed;
    }
    noteRefused(tooMany);
    return changed;
}

int BrowserVoting::mergeVotes(const XmlElement &root, qint32 questionNumber)
{
    return mergeVotes(votesOf(root, VoteCollector(questionNumber, m_voteIndex, m_refused)));
}

int BrowserVoting::mergeVotes(const QByteArray &document, qint32 questionNumber)
{
    VoteReply reply;
    QString why;
    if (!readVoteReply(document, VoteCollector(questionNumber, m_voteIndex, m_refused), &reply, &why)) {
        LogFileUtils::LogAction(QStringLiteral("Browser votes: the reply could not be read (%1)").arg(why));
        return -1;
    }
    return mergeVotes(reply);
}

Digest BrowserVoting::votesOfQuestion(qint32 number, const QHash<QString, qsizetype> &held,
                                      const QSet<quint64> &refused)
{
    // The students held and refused when the call starts (copies that share
    // their data): the worker reads them while the window thread merges on.
    return [number, held, refused](CallResult &result, const std::stop_token &stop, QString *why) {
        VoteReply reply;
        if (!readVoteReply(result.bytes, VoteCollector(number, held, refused), &reply, why, stop))
            return false;
        result.digest = std::move(reply);
        return true;
    };
}

bool BrowserVoting::recordIfChanged(Lecture &session, qint32 index, qint32 number, const QString &student,
                                    const QString &vote, const QString &attempts)
{
    const QPair<QString, qint32> key{normalised(student), number};
    const auto known = m_recorded.constFind(key);
    const bool remembered = known != m_recorded.constEnd();
    if (remembered && known->vote == vote && known->attempts == attempts)
        return false;
    const qint32 tries = VariantConv::realToInt32(VariantConv::leadingNumber(attempts));
    const std::shared_ptr<PollData> poll = session.poll(index);
    m_recorded.insert(key, {vote, attempts});
    // A vote the poll already holds (read from its file, or recorded before
    // this web session began) keeps its answer, time and attempts: taken
    // again it would count as a further attempt cast now.
    if (!remembered && poll) {
        const PollData::Participant *held = poll->participant(student.trimmed());
        if (held && held->Vote == MoreStringStuff::VoteNumber(vote) && held->NTries >= std::max(tries, 1))
            return false;
    }
    // The vote's time is now, within its question (after the question's
    // stop, its length); the service counts the attempts.
    const double time = poll ? poll->secondsWithin() : 0;
    session.recordVoteInPoll(index, MoreStringStuff::VoteNumber(vote), student.trimmed(), time, tries > 0 ? tries : -1);
    return true;
}

int BrowserVoting::recordChanges(Lecture &session, qint32 questionNumber)
{
    if (!session.poll(-1))
        return 0;
    int recorded = 0;
    for (const webpolling &record : std::as_const(m_votes)) {
        if (record.QuestionIDX != questionNumber)
            continue;
        recorded += recordIfChanged(session, -1, questionNumber, record.RemoteID, record.Vote, record.nTries);
    }
    return recorded;
}

// ---------------------------------------------------------------- steps

bool BrowserVoting::startSession(const QString &payload)
{
    if (!enabled())
        return false;
    // What this web session reads of the file serves all its calls.
    const QString configFile = m_client.configPath();
    const auto config = std::make_shared<const WebConfig>(readWebConfig(configFile));
    QList<Param> params = login(*config);
    params.append({QStringLiteral("pVarCourseDtl"), payload});
    const QString method = QStringLiteral("StartSessionMAC");
    const quint64 webSession = ++m_webSession;
    m_config = config;
    m_configFile = configFile;
    m_finishing = false;
    m_sessionOpen = false;
    m_sessionOpening = true;
    m_endAsked = false;
    m_configGone = false;
    m_announced.clear();
    m_starting.insert(webSession);
    m_client.call(*config, method, params, this, [this, method, webSession](const CallResult &r) {
        m_starting.remove(webSession);
        const bool current = webSession == m_webSession;
        if (current)
            m_sessionOpening = false;
        if (!r.ok()) {
            // Nothing asked for this web session can go.
            m_steps.removeIf([webSession](const Step &step) { return step.webSession == webSession; });
            noteOutcome(method, r);
            runNextStep();
            if (!current)
                return;
            // The web session is not open, and nothing will open it: the
            // instructor is told once, and the marker stays.
            m_sessionStartFailed = true;
            m_startFailure = failureOf(r);
            updateTrouble();
            DialogUtils::ShowMessage(QStringLiteral("Browser votes cannot be taken in this session"),
                                     QStringLiteral("Tallix"), nullptr,
                                     QStringLiteral("The web session for browser voting could not be opened. ")
                                         + whyAndWhatToDo(r)
                                         + QStringLiteral(" Then quit Tallix and start the session again. Votes "
                                                          "from remotes are taken as usual."));
            return;
        }
        const QString id = r.root.attribute(QStringLiteral("ID")).trimmed();
        // What waited for the start goes now.
        for (Step &step : m_steps) {
            if (step.webSession == webSession)
                step.webSessionID = id;
        }
        if (current) {
            m_sessionStartFailed = false;
            m_sessionID = id;
            m_sessionOpen = !m_endAsked;
            m_givenUp.clear();
            m_givenUpCount = 0;
            forgetVotes();
        }
        noteOutcome(method, r);
        runNextStep();
    });
    // A question already running (the web session stopped and started again
    // in mid-class) is put to this web session's browsers once it is open.
    if (const std::shared_ptr<Lecture> session = Voting::CurrentSession(false)) {
        if (const std::shared_ptr<PollData> poll = session->poll(-1); poll && poll->running())
            announceQuestion();
    }
    return true;
}

void BrowserVoting::endSession(const QString &courseName)
{
    if (!(m_sessionOpen || m_sessionOpening) || m_endAsked)
        return;
    Step step;
    step.kind = Step::Kind::SessionEnd;
    step.payload = courseName;
    // From here on nothing is asked again: the steps asked for before go
    // once more each, at once, then the session's end.
    m_sessionOpen = false;
    m_endAsked = true;
    for (Step &waiting : m_steps)
        waiting.retryAt = 0;
    ask(std::move(step));
}

void BrowserVoting::announceQuestion()
{
    if (!sessionUsable())
        return;
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    const std::shared_ptr<PollData> poll = session->poll(-1);
    // Put to nobody while the frequency-code warning holds it back: the
    // bar announces it when it starts.
    if (!poll || poll->startHeldBack)
        return;
    followSession(session);
    Step step;
    step.kind = Step::Kind::Announce;
    step.number = session->pollIndex() + 1;
    step.session = session;
    step.payload = announcedPoll(*session);
    m_ended.remove(step.number);
    m_announced.insert(step.number);
    ask(std::move(step));
}

int BrowserVoting::tick()
{
    if (!active())
        return 0;
    checkConfigFile();
    // Only while the question runs: not while the frequency-code warning
    // holds it back, nor after its stop, when a tick before the bar switches
    // its timer off would record votes that no save writes (the question's
    // last fetch brings them, and saves them).
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(false);
    if (!session || !ticksRecordInto(session->poll(-1).get()))
        return 0;
    followSession(session);
    const int recorded = recordChanges(*session, session->pollIndex() + 1);
    if (!m_fetching)
        fetch();
    return recorded;
}

void BrowserVoting::fetch()
{
    m_fetching = true;
    QList<Param> params = login(*m_config);
    params.append({QStringLiteral("pVarSessionId"), m_sessionID});
    const QString method = QStringLiteral("FetchVotesMAC");
    const std::shared_ptr<Lecture> asked = Voting::CurrentSession(false);
    const qint32 number = asked->pollIndex() + 1;
    // The reply is read on the client's worker, for the question current
    // now; a reply that is not well-formed is a failed fetch.
    m_fetchCall = m_client.call(*m_config, method, params, this, [this, method, number](const CallResult &r) {
        // Cleared first, whatever the reply: a flag left set would stop
        // fetching for good.
        m_fetching = false;
        if (noteOutcome(method, r))
            runNextStep();
        if (!r.ok())
            return;
        const auto *reply = std::any_cast<VoteReply>(&r.digest);
        const std::shared_ptr<Lecture> session = Voting::CurrentSession(false);
        // Question numbers restart with another session.
        if (!reply || !session || session != m_followed.lock())
            return;
        if (session->pollIndex() + 1 == number && ticksRecordInto(session->poll(-1).get())) {
            mergeVotes(*reply);
            return;
        }
        // Answered after the question's stop (or once the next has
        // started): no tick records these, and the question's last fetch
        // may never come through, so they are kept now.
        keepLateVotes(session, number, *reply);
    }, ReplyShape::RootOnly, votesOfQuestion(number, m_voteIndex, m_refused));
    if (m_finishing)
        limitTicksFetch();
}

void BrowserVoting::handleStopPolling()
{
    if (!sessionUsable() || m_savingLateVotes)
        return;
    checkConfigFile();
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    if (!session->poll(-1))
        return;
    followSession(session);
    const qint32 number = session->pollIndex() + 1;
    // What the ticks fetched goes into this save.
    recordChanges(*session, number);
    // Only a question this web session put to the browsers has a web
    // question to end: not one the frequency-code warning still holds back,
    // nor one of another web session (a session resumed, a web session
    // started anew), whose votes the session already holds as they were
    // cast. A save meanwhile (a correct answer chosen on the chart) ends
    // and fetches nothing.
    if (m_ended.contains(number) || !m_announced.contains(number))
        return;
    m_ended.insert(number);
    Step step;
    step.kind = Step::Kind::End;
    step.number = number;
    step.session = session;
    ask(std::move(step));
    // Its totals follow its end whether or not the course folder takes the
    // file (a folder gone keeps the votes elsewhere); the save's own totals,
    // asked for before these went, are these.
    askTotals(session, number - 1);
}

void BrowserVoting::postTotals()
{
    if (!sessionUsable() || m_savingLateVotes)
        return;
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(false);
    if (!session || !session->poll(-1) || session->poll(-1)->startHeldBack)
        return;
    askTotals(session, session->pollIndex());
}

void BrowserVoting::askTotals(const std::shared_ptr<Lecture> &session, qint32 index, const Step *of)
{
    // Made when they go: totals asked for again before the last ones went
    // would carry the same counts.
    bool sessionEndWaits = false;
    for (const Step &waiting : std::as_const(m_steps)) {
        if (!waiting.running && waiting.kind == Step::Kind::Totals && waiting.number == index + 1
            && waiting.session.lock() == session)
            return;
        sessionEndWaits = sessionEndWaits
            || (!waiting.running && waiting.kind == Step::Kind::SessionEnd && waiting.webSession == m_webSession);
    }
    // Nothing goes to a web session after its end (late votes fetched as the
    // program ends).
    if ((!of || of->webSession == m_webSession) && m_endAsked && !sessionEndWaits)
        return;
    Step step;
    step.kind = Step::Kind::Totals;
    step.number = index + 1;
    step.session = session;
    if (of) {
        // The web session of the question they follow.
        step.webSession = of->webSession;
        step.webSessionID = of->webSessionID;
        step.config = of->config;
    }
    ask(std::move(step));
}

void BrowserVoting::beginFinishing(int milliseconds)
{
    if (m_finishing)
        return;
    m_finishing = true;
    // One deadline, read from one clock, for every call and for the wait:
    // each call's cut is counted from it, not from the moment it is set.
    m_finishBy = QDeadlineTimer(std::max(0, milliseconds), Qt::PreciseTimer);
    // Begun while a box waits for the instructor: the bound starts when it
    // closes.
    m_heldLeftNs = qint64(std::max(0, milliseconds)) * 1000000;
    m_unfinished = {};
    for (Step &step : m_steps)
        step.retryAt = 0;
    // The calls under way keep to the bound as well: one the service never
    // answers would otherwise hold back the calls after it.
    cutCallsUnderWay();
    runNextStep();
}

void BrowserVoting::holdFinishing(bool held)
{
    if (held == m_held)
        return;
    if (held) {
        m_heldLeftNs = finishingLeftNs();
        m_held = true;
        if (m_finishing) {
            m_finishWait.stop();
            cutCallsUnderWay();
        }
        return;
    }
    m_held = false;
    if (!m_finishing)
        return;
    // What was left when the box came up, from now: the cuts of the calls
    // under way move with it.
    m_finishBy = QDeadlineTimer(std::chrono::nanoseconds(m_heldLeftNs), Qt::PreciseTimer);
    cutCallsUnderWay();
    if (m_waitingForTheEnd)
        m_finishWait.start(millisecondsUntil(m_finishBy));
}

qint64 BrowserVoting::finishingLeftNs() const
{
    return m_held ? m_heldLeftNs : std::max<qint64>(0, m_finishBy.remainingTimeNSecs());
}

void BrowserVoting::cutCallsUnderWay()
{
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (m_steps.at(i).running)
            m_client.limitCall(m_steps.at(i).call, cutAfter(reservesAfter(i)));
    }
    if (m_fetching)
        limitTicksFetch();
}

void BrowserVoting::limitTicksFetch()
{
    // It brings no vote a question's last fetch does not, and runs beside
    // the steps: it may take as long as the first call of the longest road.
    int longest = 0;
    for (qsizetype i = 0; i < m_steps.size(); ++i)
        longest = std::max(longest, reservesAfter(i));
    m_client.limitCall(m_fetchCall, cutAfter(longest));
}

BrowserVoting::Unfinished BrowserVoting::finishSteps(int milliseconds)
{
    beginFinishing(milliseconds);
    // Steps asked for since the program's end began (its last save's) go
    // now, within what is left of the bound.
    runNextStep();
    const auto done = [this] { return m_steps.isEmpty() && m_client.callsInFlight() == 0; };
    if (!done() && (m_held || finishingLeftNs() > 0)) {
        QEventLoop loop;
        connect(&m_client, &Client::callEnded, &loop, [&loop, &done] {
            if (done())
                loop.quit();
        });
        connect(&m_finishWait, &QTimer::timeout, &loop, &QEventLoop::quit);
        // A box that waits for the instructor meanwhile (an error box of
        // a save of the last votes) holds the bound, and starts it again
        // when it closes.
        if (!m_held)
            m_finishWait.start(millisecondsUntil(m_finishBy));
        m_waitingForTheEnd = true;
        loop.exec();
        m_waitingForTheEnd = false;
        m_finishWait.stop();
    }
    // A call still waiting for its answer ends now, whether its own cut or
    // this wait came first, and is told by how it ended; nothing more
    // starts, the bound having passed.
    QList<quint64> waiting;
    for (const Step &step : std::as_const(m_steps)) {
        if (step.running)
            waiting.append(step.call);
    }
    if (m_fetching)
        waiting.append(m_fetchCall);
    for (const quint64 call : std::as_const(waiting))
        m_client.endCall(call);
    const QString unread = QStringLiteral("its answer was not read in the time left");
    for (const Step &step : std::as_const(m_steps)) {
        const bool end = step.kind == Step::Kind::End;
        if (end) {
            // Whatever became of the end, its question's last votes did not
            // reach Tallix.
            m_unfinished.votesMissing << QStringLiteral("the last browser votes of question %1 (%2)")
                                             .arg(step.number)
                                             .arg(step.running && step.endTaken
                                                      ? unread
                                                      : QStringLiteral("no time left to fetch them"));
            if (step.endTaken)
                continue;
        }
        const QString what = end ? QStringLiteral("the end of question %1").arg(step.number) : stillWaiting(step);
        // Still under way: its answer came, and is being read.
        if (step.running)
            m_unfinished.unconfirmed << QStringLiteral("%1 (%2)").arg(what, unread);
        else
            m_unfinished.notTaken << QStringLiteral("%1 (no time left to send it)").arg(what);
    }
    return std::exchange(m_unfinished, {});
}

// ---------------------------------------------------------------- the steps' order

void BrowserVoting::ask(Step step)
{
    step.id = ++m_nextStep;
    if (step.webSession == 0) {
        step.webSession = m_webSession;
        // Known unless the session is still being opened.
        step.webSessionID = m_starting.contains(m_webSession) ? QString() : m_sessionID;
        step.config = m_config;
    }
    // Before the end of its web session, should that still be to go.
    qsizetype at = m_steps.size();
    if (step.kind != Step::Kind::SessionEnd) {
        for (qsizetype i = 0; i < m_steps.size(); ++i) {
            const Step &later = m_steps.at(i);
            if (later.kind == Step::Kind::SessionEnd && !later.running && later.webSession == step.webSession) {
                at = i;
                break;
            }
        }
    }
    m_steps.insert(at, std::move(step));
    runNextStep();
}

qsizetype BrowserVoting::indexOfStep(quint64 id) const
{
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (m_steps.at(i).id == id)
            return i;
    }
    return -1;
}

void BrowserVoting::runNextStep()
{
    m_wake.stop();
    const qint64 now = m_clock.elapsed();
    supersedeAnnouncements();
    qint64 wake = -1;
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        if (!mayStart(i, now, &wake))
            continue;
        if (!startStep(m_steps[i])) {
            // Nothing left to send (the session of its totals is gone, its
            // web session has no ID).
            m_steps.removeAt(i);
            --i;
        }
    }
    if (wake >= 0)
        m_wake.start(int(std::clamp<qint64>(wake - now, 0, std::numeric_limits<int>::max())));
    updateTrouble();
}

void BrowserVoting::supersedeAnnouncements()
{
    // An announcement waiting to be asked again is given up once a later
    // question of its web session is to be announced: its question has
    // ended.
    for (qsizetype i = 0; i < m_steps.size(); ++i) {
        const Step &step = m_steps.at(i);
        if (step.kind != Step::Kind::Announce || step.running || step.unanswered == 0)
            continue;
        bool later = false;
        for (qsizetype j = i + 1; j < m_steps.size() && !later; ++j)
            later = m_steps.at(j).kind == Step::Kind::Announce && m_steps.at(j).webSession == step.webSession;
        if (!later)
            continue;
        LogFileUtils::LogAction(QStringLiteral("Browser voting gave up %1: the next question is to be announced")
                                    .arg(stillWaiting(step)));
        // Its calls got no usable answer: the service may have taken one.
        noteGivenUp(step, QStringLiteral("StartPollingMAC"), QStringLiteral("the next question was announced"), false);
        m_steps.removeAt(i);
        --i;
    }
}

bool BrowserVoting::mayStart(qsizetype index, qint64 now, qint64 *wake)
{
    const auto wakeAt = [wake](qint64 at) {
        if (*wake < 0 || at < *wake)
            *wake = at;
    };
    const auto awaitsStart = [this](const Step &step) {
        return step.webSessionID.isEmpty() && m_starting.contains(step.webSession);
    };
    const Step &step = m_steps.at(index);
    if (step.running || awaitsStart(step) || (m_finishing && !mayStartFinishing(step)))
        return false;
    if (step.retryAt > now) {
        wakeAt(step.retryAt);
        return false;
    }
    for (qsizetype j = 0; j < index; ++j) {
        const Step &before = m_steps.at(j);
        // The session's end waits for all asked before it, a step for those
        // of its own question, and an announcement for every announcement
        // (announced late, an earlier question would be put to the browsers
        // again). Another question's step holds it back only while that goes
        // well, and at the program's end not at all.
        if (step.kind == Step::Kind::SessionEnd || sameQuestion(before, step)
            || (step.kind == Step::Kind::Announce && before.kind == Step::Kind::Announce))
            return false;
        if (before.running) {
            if (!m_finishing && now - before.startedAt < m_overtakeDelay) {
                wakeAt(before.startedAt + m_overtakeDelay);
                return false;
            }
        } else if (before.retryAt <= now && awaitsStart(before)) {
            return false;
        }
        // Waiting to be asked again, or behind one that is: passed.
    }
    return true;
}

bool BrowserVoting::sameQuestion(const Step &a, const Step &b)
{
    return a.kind != Step::Kind::SessionEnd && b.kind != Step::Kind::SessionEnd && a.webSession == b.webSession
        && a.number == b.number;
}

int BrowserVoting::reservesAfter(qsizetype index) const
{
    const auto callsOf = [](const Step &step) {
        return step.kind == Step::Kind::End && !step.endTaken ? 2 : 1;
    };
    // An announcement and a question's end lead to its last fetch: they are
    // on the road of the votes. The totals and the session's end only
    // report, and wait for what is left once the votes are in.
    const auto bringsVotes = [](const Step &step) {
        return step.kind == Step::Kind::Announce || step.kind == Step::Kind::End;
    };
    const Step &step = m_steps.at(index);
    const bool votes = bringsVotes(step);
    // A question's end keeps time for its own last fetch.
    int calls = callsOf(step) - 1;
    bool sessionEnd = false;
    for (qsizetype j = index + 1; j < m_steps.size(); ++j) {
        const Step &later = m_steps.at(j);
        if (later.kind == Step::Kind::SessionEnd)
            sessionEnd = true;
        else if (sameQuestion(later, step) && (!votes || bringsVotes(later)))
            calls += callsOf(later);
    }
    return calls + (sessionEnd && !votes && step.kind != Step::Kind::SessionEnd ? 1 : 0);
}

QDeadlineTimer BrowserVoting::finishingDeadline(int after) const
{
    after = std::max(0, after);
    // The last call of its road ends with the bound itself.
    if (after == 0)
        return m_finishBy;
    // All but what the calls after it need, as long as each of them keeps
    // its reserve; a share of what is left once they do not fit.
    const qint64 left = std::max<qint64>(0, m_finishBy.remainingTimeNSecs());
    const qint64 reserves = qint64(after) * m_finishingReserve * 1000000;
    if (left - reserves >= left / (after + 1))
        return m_finishBy - qint64(after) * m_finishingReserve;
    return QDeadlineTimer(std::chrono::nanoseconds(left / (after + 1)), Qt::PreciseTimer);
}

QDeadlineTimer BrowserVoting::cutAfter(int after) const
{
    return m_held ? QDeadlineTimer(QDeadlineTimer::Forever) : finishingDeadline(after);
}

bool BrowserVoting::mayStartFinishing(const Step &step) const
{
    // Past the bound nothing more is sent.
    const qint64 left = finishingLeftNs();
    if (left <= 0)
        return false;
    // A call that only reports goes while at least half the reserve a call
    // keeps is left: started later, no answer could come in time, and the
    // service might take it all the same while Tallix tells it as not
    // taken. (Half: a call cut to leave the next its reserve leaves it a
    // little less by the time the next starts.) A call on the road of the
    // votes goes while any time is left: its votes are worth the try.
    const bool reports = step.kind == Step::Kind::Totals || step.kind == Step::Kind::SessionEnd;
    return !reports || 2 * left >= qint64(m_finishingReserve) * 1000000;
}

bool BrowserVoting::startStep(Step &step)
{
    if (!step.config || step.webSessionID.trimmed().isEmpty())
        return false;
    const QString id = step.webSessionID;
    QString method;
    QList<Param> params;
    ReplyShape shape = ReplyShape::Tree;
    Digest digest;
    switch (step.kind) {
    case Step::Kind::Announce:
        method = QStringLiteral("StartPollingMAC");
        params = {{QStringLiteral("pVarCourseDtl"), QStringLiteral("<Session ID =") + quoted(id.trimmed())
                                                        + QStringLiteral(">") + step.payload
                                                        + QStringLiteral("</Session>")}};
        break;
    case Step::Kind::End:
        if (!step.endTaken) {
            method = QStringLiteral("EndPollingMAC");
            params = {{QStringLiteral("pVarCourseDtl"), questionEndPayload(id, step.number)}};
        } else {
            method = QStringLiteral("FetchVotesMAC");
            params = login(*step.config);
            params.append({QStringLiteral("pVarSessionId"), id});
            shape = ReplyShape::RootOnly;
            digest = votesOfQuestion(step.number, m_voteIndex, m_refused);
        }
        break;
    case Step::Kind::Totals: {
        const std::shared_ptr<Lecture> session = step.session.lock();
        if (!session || !session->poll(step.number - 1))
            return false;
        method = QStringLiteral("PostTotalMAC");
        params = {{QStringLiteral("pVarDetails"), totalsPayload(id, *session, step.number - 1)}};
        break;
    }
    case Step::Kind::SessionEnd:
        method = QStringLiteral("EndSessionMAC");
        params = login(*step.config);
        params.append({QStringLiteral("pVarCourseDtl"), sessionEndPayload(id, step.payload)});
        break;
    }
    step.running = true;
    step.startedAt = m_clock.elapsed();
    ++step.tries;
    step.call = m_client.call(*step.config, method, params, this,
                              [this, stepID = step.id, method](const CallResult &r) { stepEnded(stepID, method, r); },
                              shape, std::move(digest));
    if (m_finishing)
        m_client.limitCall(step.call, cutAfter(reservesAfter(indexOfStep(step.id))));
    return true;
}

bool BrowserVoting::mayAskAgain(const Step &step, const CallResult &result) const
{
    if (m_finishing || result.outcome != CallResult::Outcome::NoReply || step.tries >= kMaxTries)
        return false;
    // Only what may pass: no reply, or one the service could not make or
    // Tallix read. A refusal, an empty reply, a refused login, a redirect,
    // an untrusted certificate or the configuration would come back the
    // same.
    using Failure = CallResult::Failure;
    switch (result.failure) {
    case Failure::None:
    case Failure::NoConnection:
    case Failure::TimedOut:
    case Failure::HttpError:
    case Failure::Unreadable:
        break;
    default:
        return false;
    }
    // Once its web session's end is asked for, each step goes once more.
    return step.kind != Step::Kind::SessionEnd && step.webSession == m_webSession && m_sessionOpen;
}

void BrowserVoting::stepEnded(quint64 stepID, const QString &method, const CallResult &result)
{
    const qsizetype at = indexOfStep(stepID);
    if (at < 0)
        return;
    Step &step = m_steps[at];
    if (result.ok()) {
        switch (step.kind) {
        case Step::Kind::Announce:
            m_pollingID = result.root.children.isEmpty()
                ? QString()
                : result.root.children.first().attribute(QStringLiteral("IdX")).trimmed();
            break;
        case Step::Kind::End:
            if (!step.endTaken) {
                m_pollingID.clear();
                // The end is taken; its last fetch goes next, as part of
                // the same step.
                step.endTaken = true;
                step.tries = 0;
                noteOutcome(method, result);
                startStep(step);
                runNextStep();
                return;
            }
            // Still under way while its votes are recorded and saved: the
            // totals that saving asks for queue after it (and may move the
            // steps, so the step goes as a copy).
            if (const auto *reply = std::any_cast<VoteReply>(&result.digest)) {
                const Step ended(step);
                keepLateVotes(ended.session.lock(), ended.number, *reply, &ended);
            }
            break;
        case Step::Kind::SessionEnd:
            if (step.webSession == m_webSession)
                m_sessionID = result.root.attribute(QStringLiteral("ID")).trimmed();
            break;
        case Step::Kind::Totals:
            break;
        }
        noteOutcome(method, result);
        if (const qsizetype done = indexOfStep(stepID); done >= 0)
            m_steps.removeAt(done);
        runNextStep();
        return;
    }
    step.running = false;
    noteOutcome(method, result);
    if (mayAskAgain(step, result)) {
        ++step.unanswered;
        step.retryAt = m_clock.elapsed() + m_retryDelay;
        step.unreached = result.failure == CallResult::Failure::NoConnection
            || result.failure == CallResult::Failure::TimedOut;
    } else if (giveUp(step, method, result)) {
        m_steps.removeAt(at);
    }
    runNextStep();
}

bool BrowserVoting::giveUp(Step &step, const QString &method, const CallResult &result)
{
    const QString why = result.outcome == CallResult::Outcome::Refused
        ? (result.error.isEmpty() ? QStringLiteral("the service refused it")
                                  : QStringLiteral("the service refused it (\"%1\")").arg(result.error))
        : result.outcome == CallResult::Outcome::EmptyReply ? QStringLiteral("the service's reply was empty")
        : result.outcome == CallResult::Outcome::NotConfigured ? QStringLiteral("no service address is configured")
                                                                 : result.what();
    const bool endOnly = step.kind == Step::Kind::End && !step.endTaken;
    const QString what = endOnly ? QStringLiteral("the end of question %1").arg(step.number) : stillWaiting(step);
    LogFileUtils::LogAction(QStringLiteral("Browser voting gave up %1 after %2 %3: %4")
                                .arg(what)
                                .arg(step.tries)
                                .arg(step.tries == 1 ? QStringLiteral("call") : QStringLiteral("calls"))
                                .arg(why));
    noteGivenUp(step, method, why, certainlyNotTaken(result));
    if (!endOnly)
        return true;
    // The question's last votes are still asked for: the fetch may work
    // where the end did not. A later save asks for the end again.
    if (step.session.lock() == m_followed.lock())
        m_ended.remove(step.number);
    step.endTaken = true;
    step.tries = 0;
    step.retryAt = 0;
    return false;
}

void BrowserVoting::noteGivenUp(const Step &step, const QString &method, const QString &why, bool notTaken)
{
    const bool endOnly = step.kind == Step::Kind::End && !step.endTaken;
    const QString what = endOnly ? QStringLiteral("the end of question %1").arg(step.number) : stillWaiting(step);
    // A last fetch that brought nothing, whatever ended it: its votes did
    // not reach Tallix, and are not in the session.
    const bool lastFetch = step.kind == Step::Kind::End && step.endTaken;
    if (m_finishing) {
        (lastFetch ? m_unfinished.votesMissing : notTaken ? m_unfinished.notTaken : m_unfinished.unconfirmed)
            << QStringLiteral("%1 (%2)").arg(what, why);
    }
    m_givenUp.append({method, what});
    ++m_givenUpCount;
    // The last few are named; the others are counted.
    while (m_givenUp.size() > kGivenUpNamed)
        m_givenUp.removeFirst();
    updateTrouble();
}

void BrowserVoting::forgetGivenUp(const QString &method)
{
    // The service takes such calls again: what was given up is told no
    // more (the action log keeps it).
    for (qsizetype i = 0; i < m_givenUp.size(); ++i) {
        if (m_givenUp.at(i).method == method) {
            m_givenUp.removeAt(i--);
            --m_givenUpCount;
        }
    }
    if (m_givenUp.isEmpty())
        m_givenUpCount = 0;
}

void BrowserVoting::keepLateVotes(const std::shared_ptr<Lecture> &session, qint32 number, const VoteReply &reply,
                                  const Step *of)
{
    // Into the question they were fetched for, in the session that is still
    // the current one: what was recorded of it is known only for that one.
    if (!session || session != Voting::CurrentSession(false) || session != m_followed.lock())
        return;
    const qint32 index = number - 1;
    if (!session->poll(index))
        return;
    int recorded = 0;
    if (session->pollIndex() == index) {
        // Still the current question: the ticks' records follow too.
        mergeVotes(reply);
        recorded = recordChanges(*session, number);
    } else {
        // The next question has started: these votes go into the poll of
        // the one that ended.
        noteRefused(reply.refused, reply.moreRefused);
        for (const StudentVote &v : reply.votes)
            recorded += recordIfChanged(*session, index, number, v.student, v.vote, v.attempts);
    }
    if (recorded == 0)
        return;
    emit votesRecorded(recorded);
    // The file was written before these votes came. This save is no
    // question's end: its web steps would end the question now running.
    m_savingLateVotes = true;
    const bool written = session->save();
    m_savingLateVotes = false;
    if (written)
        askTotals(session, index, of);
}

} // namespace WebVoting
