#include "session/modgeneralfunctions.h"

#include "support/csv.h"
#include "support/programstate.h"
#include "support/variantconv.h"

namespace modGeneralFunctions {

State &state()
{
    return ProgramState::current().part<State>();
}

// Each poll spans six cells starting at column 3, and a poll needs all six: 15 cells give polls at
// columns 3 and 9 only. Fewer than six lines give an empty list.
QList<clsResponses> LoadResponses(const QString &questionLine, const QStringList &responseLines,
                                  const QString &sessionID)
{
    if (responseLines.size() < 6)
        return {};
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
    return LoadResponses(titles, totals, sessionID);
}

// Titles or totals beyond the shorter of the two lists are dropped, and index 0 of each totals
// entry is never read.
QList<clsResponses> LoadResponses(const QStringList &titles, const std::vector<std::array<double, 6>> &totals,
                                  const QString &sessionID)
{
    QList<clsResponses> records;
    const QString lecture = sessionID.trimmed();
    const qsizetype polls = std::min<qsizetype>(titles.size(), qsizetype(totals.size()));
    records.reserve(polls);
    for (qint32 question = 0; question < polls; ++question) {
        clsResponses &r = records.emplace_back();
        r.gQuestionName = titles.at(question);
        const std::array<double, 6> &t = totals[size_t(question)];
        qint32 *stored[] = {&r.ResponseA, &r.ResponseB, &r.ResponseC, &r.ResponseD, &r.ResponseE};
        for (int a = 1; a <= 5; ++a)
            *stored[a - 1] = VariantConv::realToInt32(t[size_t(a)]);
        r.gLectureName = lecture;
        r.gIntQuestionIndex = question;
    }
    return records;
}

void HandleStopPolling()
{
    Seam<StopPollingHandler>::get().handleStopPolling();
}

} // namespace modGeneralFunctions
