#include "session/modgeneralfunctions.h"

#include "support/csv.h"
#include "support/variantconv.h"
#include "support/modulestate.h"

#include <QHash>

namespace modGeneralFunctions {
namespace {

struct State
{
    qint32 questionIdx = 0;
    QList<clsResponses> recordResponses;
    bool pollStart = false;
    bool anonymousPolling = false;
    bool gridVotesHidden = false;
    // (session ID folded, question index) -> place in recordResponses, kept
    // in step with the list; rebuilt when the list was changed elsewhere.
    QHash<QPair<QString, qint32>, qsizetype> responseIndex;
};

State &state()
{
    static State s;
    static const ModuleState::Reset reset([] { resetState(); });
    return s;
}

// A session's key in the stored totals: its ID without the deleted mark, so
// a session keeps its totals when it is marked deleted or restored.
QString sessionKey(const QString &sessionID)
{
    QString id = sessionID.trimmed();
    if (id.startsWith(u'x', Qt::CaseInsensitive))
        id.remove(0, 1);
    return id.toCaseFolded();
}

QHash<QPair<QString, qint32>, qsizetype> &responseIndex()
{
    State &s = state();
    if (s.responseIndex.size() != s.recordResponses.size()) {
        s.responseIndex.clear();
        for (qsizetype i = 0; i < s.recordResponses.size(); ++i) {
            const clsResponses &r = s.recordResponses.at(i);
            s.responseIndex.insert({sessionKey(r.gLectureName), r.gIntQuestionIndex}, i);
        }
    }
    return s.responseIndex;
}

} // namespace

qint32 &QuestionIDX()
{
    return state().questionIdx;
}

QList<clsResponses> &RecordResponses()
{
    return state().recordResponses;
}

bool &blnPollStart()
{
    return state().pollStart;
}

bool &blnAnonymousPolling()
{
    return state().anonymousPolling;
}

bool &blnGridVotesHidden()
{
    return state().gridVotesHidden;
}

void LoadResponses(const QString &questionLine, const QStringList &responseLines, const QString &sessionID)
{
    if (responseLines.size() < 6)
        return;
    const QStringList questions = CSV::CSVFields(questionLine);
    QList<QStringList> responses;
    for (int a = 1; a <= 5; ++a)
        responses.append(CSV::CSVFields(responseLines.at(a)));
    QStringList titles;
    std::vector<std::array<double, 6>> totals;
    for (qsizetype c = 3; c + 5 < questions.size(); c += 6) {
        titles.append(questions.at(c).trimmed());
        // A response line shorter than the question line (never written by
        // the session save) gives 0 rather than failing the whole read.
        std::array<double, 6> &t = totals.emplace_back();
        for (int a = 1; a <= 5; ++a) {
            const QStringList &line = responses.at(a - 1);
            t[size_t(a)] = c < line.size() ? VariantConv::leadingNumber(line.at(c)) : 0;
        }
    }
    LoadResponses(titles, totals, sessionID);
}

void LoadResponses(const QStringList &titles, const std::vector<std::array<double, 6>> &totals, const QString &sessionID)
{
    QList<clsResponses> &records = state().recordResponses;
    QHash<QPair<QString, qint32>, qsizetype> &index = responseIndex();
    const QString lecture = sessionID.trimmed();
    const QString key = sessionKey(lecture);
    const qsizetype polls = std::min<qsizetype>(titles.size(), qsizetype(totals.size()));
    for (qint32 question = 0; question < polls; ++question) {
        clsResponses r;
        r.gQuestionName = titles.at(question);
        const std::array<double, 6> &t = totals[size_t(question)];
        qint32 *stored[] = {&r.ResponseA, &r.ResponseB, &r.ResponseC, &r.ResponseD, &r.ResponseE};
        for (int a = 1; a <= 5; ++a)
            *stored[a - 1] = VariantConv::realToInt32(t[size_t(a)]);
        r.gLectureName = lecture;
        r.gIntQuestionIndex = question;
        // Titles may repeat within a session; the poll's place may not. A
        // session read again brings its file's totals up to date in place.
        const auto found = index.constFind({key, question});
        if (found != index.constEnd()) {
            records[found.value()] = r;
            continue;
        }
        index.insert({key, question}, records.size());
        records.append(r);
    }
}

const clsResponses *storedResponses(const QString &sessionID, qint32 question)
{
    const QHash<QPair<QString, qint32>, qsizetype> &index = responseIndex();
    const auto found = index.constFind({sessionKey(sessionID), question});
    return found == index.constEnd() ? nullptr : &state().recordResponses.at(found.value());
}

void HandleStopPolling()
{
    Seam<StopPollingHandler>::get().handleStopPolling();
}

void resetState()
{
    State &s = state();
    s.questionIdx = 0;
    s.recordResponses.clear();
    s.pollStart = false;
    s.anonymousPolling = false;
    s.gridVotesHidden = false;
    s.responseIndex.clear();
}

} // namespace modGeneralFunctions
