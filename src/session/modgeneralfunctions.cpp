#include "session/modgeneralfunctions.h"

#include "support/csv.h"
#include "support/variantconv.h"

namespace modGeneralFunctions {
namespace {

struct State
{
    AnonymousFlags anonymous;
    qint32 questionIdx = 0;
    QList<clsResponses> recordResponses;
    QList<webpolling> studentWebPolling;
    bool pollStart = false;
    bool anonymousPolling = false;
    std::atomic<bool> threadRunning{false};
    QString wsError;
    std::function<void()> stopPollingHandler;
};

State &state()
{
    static State s;
    return s;
}

bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

} // namespace

void AnonymousFlags::set(qsizetype index, bool value)
{
    if (index < 0)
        return;
    if (index >= m_flags.size()) {
        if (!value)
            return;
        m_flags.resize(index + 1, false);
    }
    m_flags[index] = value;
}

AnonymousFlags &arrAnonymousPolling()
{
    return state().anonymous;
}

qint32 &QuestionIDX()
{
    return state().questionIdx;
}

QList<clsResponses> &RecordResponses()
{
    return state().recordResponses;
}

QList<webpolling> &StudentWebPolling()
{
    return state().studentWebPolling;
}

bool &blnPollStart()
{
    return state().pollStart;
}

bool &blnAnonymousPolling()
{
    return state().anonymousPolling;
}

std::atomic<bool> &isThreadRunning()
{
    return state().threadRunning;
}

QString &WsError()
{
    return state().wsError;
}

void ForceResetAnonymousPolling()
{
    state().anonymous.reset();
}

void LoadResponses(const QString &questionLine, const QStringList &responseLines, const QString &sessionID)
{
    if (responseLines.size() < 6)
        return;
    const QStringList questions = CSV::CSVFields(questionLine);
    QList<QStringList> responses;
    for (int a = 1; a <= 5; ++a)
        responses.append(CSV::CSVFields(responseLines.at(a)));

    QList<clsResponses> &records = state().recordResponses;
    const QString lecture = sessionID.trimmed();
    qint32 question = 0;
    for (qsizetype c = 3; c + 5 < questions.size(); c += 6, ++question) {
        const QString name = questions.at(c).trimmed();
        bool known = false;
        for (const clsResponses &r : std::as_const(records)) {
            if (sameName(r.gLectureName, lecture) && sameName(r.gQuestionName, name)) {
                known = true;
                break;
            }
        }
        if (known)
            continue;
        clsResponses r;
        r.gQuestionName = name;
        // A response line shorter than the question line (never written by
        // the session save) gives 0 rather than failing the whole read.
        qint32 *totals[] = {&r.ResponseA, &r.ResponseB, &r.ResponseC, &r.ResponseD, &r.ResponseE};
        for (int a = 0; a < 5; ++a) {
            const QStringList &line = responses.at(a);
            *totals[a] = c < line.size() ? VariantConv::realToInt32(VariantConv::leadingNumber(line.at(c))) : 0;
        }
        r.gLectureName = lecture;
        r.gIntQuestionIndex = question;
        records.append(r);
    }
}

void HandleStopPolling()
{
    // Copied so a handler that replaces itself cannot pull the function out
    // from under its own call.
    const std::function<void()> handler = state().stopPollingHandler;
    if (handler)
        handler();
}

void setStopPollingHandler(std::function<void()> handler)
{
    state().stopPollingHandler = std::move(handler);
}

void resetState()
{
    State &s = state();
    s.anonymous.reset();
    s.questionIdx = 0;
    s.recordResponses.clear();
    s.studentWebPolling.clear();
    s.pollStart = false;
    s.anonymousPolling = false;
    s.threadRunning = false;
    s.wsError.clear();
    s.stopPollingHandler = {};
}

} // namespace modGeneralFunctions
