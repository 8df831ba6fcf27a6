#include "webvoting/browservoting.h"

#include "session/currentsession.h"
#include "session/lecture.h"
#include "session/modgeneralfunctions.h"
#include "support/logfileutils.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/variantconv.h"
#include "webvoting/modgeneralfunctions.h"
#include "webvoting/webconfig.h"
#include "webvoting/xmlescape.h"

#include <QFileInfo>
#include <QXmlStreamReader>

namespace WebVoting {
namespace {

const QChar kQ(34);

QString quoted(const QString &value)
{
    return kQ + xmlEscape(value) + kQ;
}

QString normalised(const QString &id)
{
    return id.trimmed().toUpper();
}

QString number(double value)
{
    return QString::number(value);
}

} // namespace

BrowserVoting::BrowserVoting(Client &client, QObject *parent)
    : QObject(parent)
    , m_client(client)
{
}

bool BrowserVoting::enabled()
{
    return modGeneralFunctions::webVotingEnabled();
}

bool BrowserVoting::active() const
{
    return m_sessionOpen && enabled() && !m_sessionID.trimmed().isEmpty();
}

QList<Param> BrowserVoting::login() const
{
    const WebConfig config = readWebConfig(modGeneralFunctions::GetXmlFile());
    return {{QStringLiteral("pVarInstEmail"), config.userName}, {QStringLiteral("pVarInstPwd"), config.password, true}};
}

void BrowserVoting::noteOutcome(const CallResult &result)
{
    if (result.outcome == CallResult::Outcome::Ok)
        m_failures = 0;
    else if (result.outcome != CallResult::Outcome::NotConfigured)
        ++m_failures;
    if (inTrouble() != m_trouble) {
        m_trouble = inTrouble();
        emit troubleChanged(m_trouble);
    }
}

void BrowserVoting::forgetVotes()
{
    m_votes.clear();
    m_voteIndex.clear();
    m_recorded.clear();
    m_ended.clear();
}

void BrowserVoting::followSession(const std::shared_ptr<Lecture> &session)
{
    // Question numbers restart with every session: what was fetched and
    // recorded for another session must not go into this one.
    if (session != m_followed.lock()) {
        m_followed = session;
        forgetVotes();
    }
}

// ---------------------------------------------------------------- payloads

QString BrowserVoting::announcementPayload(const QString &sessionID, const Lecture &session)
{
    const std::shared_ptr<PollData> poll = session.poll(-1);
    const qint32 index = session.pollIndex();
    const QString id = sessionID.trimmed();
    const bool anonymous = session.arrAnonymousPolling(index);
    QString text = QStringLiteral("<Session ID =") + quoted(id) + QStringLiteral(">");
    text += QStringLiteral("<Poll IdX =") + quoted(QString::number(index + 1));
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
    text += QStringLiteral("/></Session>");
    return text;
}

QString BrowserVoting::totalsPayload(const QString &sessionID, const Lecture &session)
{
    const std::shared_ptr<PollData> poll = session.poll(-1);
    const qint32 index = session.pollIndex();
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

bool BrowserVoting::acceptableStudentID(const QString &id)
{
    if (id.isEmpty() || id.size() > kMaxStudentID)
        return false;
    for (const QChar c : id) {
        if (c == u'"' || c == u',' || c == u'\r' || c == u'\n' || !c.isPrint())
            return false;
    }
    return true;
}

namespace {

// Whether a vote's question number names the question. Most votes of a
// reply are of earlier questions, so plain digits are compared without
// making a string; anything else is read as the number it starts with.
bool isQuestion(QStringView idx, const QString &number, qint32 questionNumber)
{
    if (idx == number)
        return true;
    if (!idx.isEmpty() && idx.size() <= 9) {
        qint32 value = 0;
        bool digits = true;
        for (const QChar c : idx) {
            if (c < u'0' || c > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + (c.unicode() - u'0');
        }
        if (digits)
            return value == questionNumber;
    }
    return qint32(VariantConv::leadingNumber(idx.toString())) == questionNumber;
}

void logRefused(int refused)
{
    if (refused > 0)
        LogFileUtils::LogAction(QStringLiteral("Browser votes: %1 with an unusable student ID skipped").arg(refused));
}

} // namespace

bool BrowserVoting::mergeOne(QStringView voteText, QStringView studentText, QStringView attemptsText,
                             qint32 questionNumber, int *refused)
{
    const QStringView vote = voteText.trimmed();
    if (vote.isEmpty())
        return false;
    const QStringView student = studentText.trimmed();
    if (!acceptableStudentID(student.toString())) {
        ++*refused;
        return false;
    }
    const QStringView attempts = attemptsText.trimmed();
    const QString key = normalised(student.toString());
    const auto found = m_voteIndex.constFind(key);
    if (found == m_voteIndex.constEnd()) {
        webpolling record;
        record.RemoteID = student.toString();
        record.Vote = vote.toString();
        record.nTries = attempts.toString();
        record.QuestionIDX = questionNumber;
        m_voteIndex.insert(key, m_votes.size());
        m_votes.append(record);
        return true;
    }
    webpolling &record = m_votes[*found];
    if (record.Vote == vote && record.nTries == attempts && record.QuestionIDX == questionNumber)
        return false;
    record.Vote = vote.toString();
    record.nTries = attempts.toString();
    record.QuestionIDX = questionNumber;
    return true;
}

int BrowserVoting::mergeVotes(const XmlElement &root, qint32 questionNumber)
{
    int changed = 0;
    int refused = 0;
    const QString number = QString::number(questionNumber);
    for (const XmlElement &child : root.children) {
        const QString idx = child.attribute(QStringLiteral("IdX"));
        if (!isQuestion(QStringView(idx).trimmed(), number, questionNumber))
            continue;
        changed += mergeOne(child.attribute(QStringLiteral("Vote")), child.attribute(QStringLiteral("StudentID")),
                            child.attribute(QStringLiteral("Attempts")), questionNumber, &refused);
    }
    logRefused(refused);
    return changed;
}

int BrowserVoting::mergeVotes(const QByteArray &document, qint32 questionNumber)
{
    // The reply holds every vote of the session; only the current
    // question's are kept, and nothing is merged before the whole document
    // has been read well-formed.
    struct Vote
    {
        QString vote, student, attempts;
    };
    QList<Vote> current;
    QXmlStreamReader reader(document);
    // The reply uses no namespaces; resolving them would only cost time.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    const QString number = QString::number(questionNumber);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            LogFileUtils::LogAction(QStringLiteral("Browser votes: a document type declaration in the reply"));
            return -1;
        case QXmlStreamReader::StartElement:
            if (++depth == 2) {
                const QXmlStreamAttributes attributes = reader.attributes();
                const QStringView idx = attributes.value(QLatin1String("IdX"));
                if (!isQuestion(idx.trimmed(), number, questionNumber))
                    break;
                current.append({attributes.value(QLatin1String("Vote")).toString(),
                                attributes.value(QLatin1String("StudentID")).toString(),
                                attributes.value(QLatin1String("Attempts")).toString()});
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError()) {
        LogFileUtils::LogAction(QStringLiteral("Browser votes: the reply is not well-formed (%1)").arg(reader.errorString()));
        return -1;
    }
    int changed = 0;
    int refused = 0;
    for (const Vote &v : std::as_const(current))
        changed += mergeOne(v.vote, v.student, v.attempts, questionNumber, &refused);
    logRefused(refused);
    return changed;
}

int BrowserVoting::recordChanges(Lecture &session, qint32 questionNumber)
{
    if (!session.poll(-1))
        return 0;
    int recorded = 0;
    for (const webpolling &record : std::as_const(m_votes)) {
        if (record.QuestionIDX != questionNumber)
            continue;
        Recorded &last = m_recorded[{normalised(record.RemoteID), questionNumber}];
        if (last.vote == record.Vote && last.attempts == record.nTries)
            continue;
        last.vote = record.Vote;
        last.attempts = record.nTries;
        const qint32 attempts = qint32(VariantConv::leadingNumber(record.nTries));
        // The vote's time is now; the service counts the attempts.
        session.recordVote(MoreStringStuff::VoteNumber(record.Vote), record.RemoteID.trimmed(), -1,
                           attempts > 0 ? attempts : -1);
        ++recorded;
    }
    return recorded;
}

// ---------------------------------------------------------------- steps

bool BrowserVoting::startSession(const QString &payload)
{
    if (!enabled())
        return false;
    QList<Param> params = login();
    params.append({QStringLiteral("pVarCourseDtl"), payload});
    m_client.call(QStringLiteral("StartSessionMAC"), params, this, [this](const CallResult &r) {
        m_sessionStartFailed = !r.ok() && r.outcome != CallResult::Outcome::NotConfigured;
        noteOutcome(r);
        if (!r.ok())
            return;
        m_sessionID = r.root.attribute(QStringLiteral("ID")).trimmed();
        m_sessionOpen = true;
        forgetVotes();
    });
    return true;
}

void BrowserVoting::endSession(const QString &courseName)
{
    if (!active())
        return;
    QList<Param> params = login();
    params.append({QStringLiteral("pVarCourseDtl"), sessionEndPayload(m_sessionID, courseName)});
    m_sessionOpen = false;
    m_client.call(QStringLiteral("EndSessionMAC"), params, this, [this](const CallResult &r) {
        noteOutcome(r);
        if (r.ok())
            m_sessionID = r.root.attribute(QStringLiteral("ID")).trimmed();
    });
}

void BrowserVoting::announceQuestion()
{
    if (!active())
        return;
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    followSession(session);
    const qint32 number = session->pollIndex() + 1;
    m_ended.remove(number);
    m_client.call(QStringLiteral("StartPollingMAC"),
                  {{QStringLiteral("pVarCourseDtl"), announcementPayload(m_sessionID, *session)}}, this,
                  [this](const CallResult &r) {
                      noteOutcome(r);
                      if (r.ok())
                          m_pollingID = r.root.children.isEmpty()
                              ? QString()
                              : r.root.children.first().attribute(QStringLiteral("IdX")).trimmed();
                  });
}

int BrowserVoting::tick()
{
    if (!active())
        return 0;
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(false);
    if (!session || !session->poll(-1))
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
    QList<Param> params = login();
    params.append({QStringLiteral("pVarSessionId"), m_sessionID});
    m_client.call(QStringLiteral("FetchVotesMAC"), params, this, [this](const CallResult &r) {
        // Cleared first, whatever the reply: a flag left set would stop
        // fetching for good.
        m_fetching = false;
        noteOutcome(r);
        if (!r.ok())
            return;
        const std::shared_ptr<Lecture> session = Voting::CurrentSession(false);
        if (!session || !session->poll(-1) || session != m_followed.lock())
            return;
        if (mergeVotes(r.bytes, session->pollIndex() + 1) < 0)
            noteOutcome(CallResult{}); // an unreadable reply is no reply
    }, ReplyShape::RootOnly);
}

void BrowserVoting::handleStopPolling()
{
    if (!active())
        return;
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(true);
    if (!session->poll(-1))
        return;
    followSession(session);
    const qint32 number = session->pollIndex() + 1;
    // What the ticks fetched goes into this save.
    recordChanges(*session, number);
    if (m_ended.contains(number))
        return;
    m_ended.insert(number);
    const std::weak_ptr<Lecture> saved = session;
    m_client.call(QStringLiteral("EndPollingMAC"),
                  {{QStringLiteral("pVarCourseDtl"), questionEndPayload(m_sessionID, number)}}, this,
                  [this, saved, number](const CallResult &r) {
                      noteOutcome(r);
                      if (!r.ok()) {
                          // The next save tries again.
                          m_ended.remove(number);
                          return;
                      }
                      m_pollingID.clear();
                      fetchLastVotes(saved, number);
                  });
}

void BrowserVoting::fetchLastVotes(const std::weak_ptr<Lecture> &saved, qint32 number)
{
    QList<Param> params = login();
    params.append({QStringLiteral("pVarSessionId"), m_sessionID});
    m_client.call(QStringLiteral("FetchVotesMAC"), params, this, [this, saved, number](const CallResult &votes) {
        noteOutcome(votes);
        const std::shared_ptr<Lecture> session = saved.lock();
        // Only into the question that ended, while it is still the current
        // poll of the current session.
        if (!votes.ok() || !session || session != Voting::CurrentSession(false) || session->pollIndex() + 1 != number
            || session != m_followed.lock())
            return;
        if (mergeVotes(votes.bytes, number) < 0) {
            noteOutcome(CallResult{});
            return;
        }
        const int recorded = recordChanges(*session, number);
        if (recorded == 0)
            return;
        emit votesRecorded(recorded);
        // The file was written before these votes came.
        session->save();
    }, ReplyShape::RootOnly);
}

void BrowserVoting::postTotals()
{
    if (!active())
        return;
    const std::shared_ptr<Lecture> session = Voting::CurrentSession(false);
    if (!session || !session->poll(-1))
        return;
    m_client.call(QStringLiteral("PostTotalMAC"),
                  {{QStringLiteral("pVarDetails"), totalsPayload(m_sessionID, *session)}}, this,
                  [this](const CallResult &r) { noteOutcome(r); });
}

} // namespace WebVoting
