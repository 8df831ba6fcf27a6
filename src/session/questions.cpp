#include "session/questions.h"

#include "support/appinfo.h"
#include "support/csv.h"
#include "support/modulestate.h"

#include <QDir>

namespace Questions {

qint32 questionIndex = -1;

namespace {

struct State
{
    QList<Dictionary> list;
    QString file;
};

State &state()
{
    static State s;
    static const ModuleState::Reset reset([] { resetForTests(); });
    return s;
}

const Dictionary *at(qint32 index)
{
    const QList<Dictionary> &list = questionList();
    return index >= 0 && index < list.size() ? &list.at(index) : nullptr;
}

} // namespace

QString questionFile()
{
    State &s = state();
    if (s.file.isEmpty())
        s.file = QDir(AppInfo::rootFolder()).filePath(QStringLiteral("QuestionList.csv"));
    return s.file;
}

const QList<Dictionary> &questionList()
{
    State &s = state();
    if (s.list.isEmpty()) {
        QStringList names{QStringLiteral("Question"), QStringLiteral("Answer")};
        s.list = CSV::LoadCSVFile(questionFile(), names);
    }
    return s.list;
}

qint32 questionCount()
{
    return qint32(questionList().size());
}

Dictionary question(qint32 index)
{
    const Dictionary *d = at(index);
    return d ? *d : Dictionary();
}

const Dictionary *currentQuestion()
{
    return at(questionIndex);
}

const Dictionary *nextQuestion()
{
    ++questionIndex;
    return at(questionIndex);
}

void resetForTests()
{
    state() = State();
    questionIndex = -1;
}

} // namespace Questions
