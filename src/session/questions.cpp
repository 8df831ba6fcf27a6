/*
 * Reads the prepared question list from QuestionList.csv in the root folder on demand and keeps
 * it, with a current position, in the program's state. Bounds-checked lookups serve the accessors;
 * nextQuestion and chooseMenuEntry move the shared questionIndex, and menuChoice parses entries
 * built by menuEntries back into a position and title.
 */
#include "session/questions.h"

#include "support/appinfo.h"
#include "support/csv.h"
#include "support/programstate.h"

#include <QDir>

namespace Questions {

State &state()
{
    return ProgramState::current().part<State>();
}

namespace {

// Null for any index outside the list, -1 included.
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
    if (!s.list.isEmpty())
        return s.list;
    // lastRead starts empty, so the first call reads; afterwards an empty list is read again only
    // once the file's stamp changes.
    FolderItemExtensions::FileStamp now = FolderItemExtensions::fileStamp(questionFile());
    if (s.lastRead == now)
        return s.list;
    s.lastRead = std::move(now);
    QStringList names{QStringLiteral("Question"), QStringLiteral("Answer")};
    s.list = CSV::LoadCSVFile(questionFile(), names, CSV::Limits{kMaxFileBytes, kMaxLineBytes, kMaxQuestions});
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
    return at(state().questionIndex);
}

const Dictionary *nextQuestion()
{
    // Advanced before the lookup: from -1 the first call gives question 0.
    return at(++state().questionIndex);
}

QStringList menuEntries()
{
    QStringList entries;
    // The count is read again for every entry, as the list may be read
    // afresh while it is empty.
    for (qint32 i = 0; i < questionCount(); ++i) {
        const QString text = question(i).value(QStringLiteral("Question"), QString()).toString();
        QString entry = QStringLiteral("Q") + QString::number(i + 1);
        if (!text.isEmpty())
            entry += QStringLiteral(". ") + text;
        entries << entry;
    }
    return entries;
}

MenuChoice menuChoice(const QString &entry)
{
    // The number is read as far as it goes, from the second character on.
    qsizetype end = 1;
    while (end < entry.size() && entry.at(end).isDigit())
        ++end;
    MenuChoice choice;
    // For "Q12. Title", end stops at 3 and the index is 11; without digits the number reads 0,
    // giving -1.
    choice.index = qint32(QStringView(entry).mid(1, end - 1).toLongLong()) - 1;
    const QStringView rest = QStringView(entry).mid(end);
    choice.title = rest.startsWith(QLatin1String(". ")) ? rest.mid(2).trimmed().toString() : entry.trimmed();
    return choice;
}

MenuChoice chooseMenuEntry(const QString &entry)
{
    MenuChoice choice = menuChoice(entry);
    // Set even outside the list, so nextQuestion continues from the chosen place.
    state().questionIndex = choice.index;
    if (const Dictionary *current = currentQuestion())
        choice.answer = current->value(QStringLiteral("Answer"), QString()).toString().trimmed();
    return choice;
}

} // namespace Questions
