// The prepared question list "QuestionList.csv" in the application's folder:
// one question per non-blank line, its title and correct answer. Read on
// first use (again while it is empty, once the file has changed) and
// stepped through by the command bar and the question menus.
#pragma once

#include "support/dictionary.h"
#include "support/folderitemextensions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Questions {

// Bounds far above any real list (a term's questions are a few hundred
// lines of a few hundred bytes) and below what would cost the program
// seconds or hundreds of megabytes, or a menu too long to draw: a file
// larger than kMaxFileBytes gives no question, a line longer than
// kMaxLineBytes is left out, and a file of more than kMaxQuestions
// questions gives none. The action log says which, naming the file.
inline constexpr qint64 kMaxFileBytes = qint64(4) << 20;
inline constexpr qsizetype kMaxLineBytes = 10000;
inline constexpr qsizetype kMaxQuestions = 5000;

// The list as read, its file and the place in it: part of the program's
// state (ProgramState).
struct State
{
    QList<Dictionary> list;
    QString file;
    // The file as it stood when it was last read: while the list is empty
    // it is read again only once it has changed.
    std::optional<FolderItemExtensions::FileStamp> lastRead;
    // Index of the current question; -1 before the first.
    qint32 questionIndex = -1;
};
State &state();

// The question records ("Question", "Answer" and any further fields).
const QList<Dictionary> &questionList();
QString questionFile();
qint32 questionCount();
// The record at `index`; an empty record outside the list.
Dictionary question(qint32 index);
// The record at state().questionIndex, or nullptr outside the list.
const Dictionary *currentQuestion();
// Advances state().questionIndex (also past the end) and gives the record there, or
// nullptr outside the list.
const Dictionary *nextQuestion();

// The question menus of the command bar and the on-the-fly window: one
// entry per listed question, "Q" + its number from 1 and, when its
// "Question" value is not empty, ". " and that value; empty without a list.
QStringList menuEntries();
// What choosing a menu entry means: the list position (the number after
// "Q", less one) and the title (the text after the number and ". ",
// trimmed; an entry without ". " after its number is its own title).
struct MenuChoice
{
    qint32 index = -1;
    QString title;
    QString answer; // filled by chooseMenuEntry
};
MenuChoice menuChoice(const QString &entry);
// Choosing the entry: state().questionIndex moves to its place (so the question
// after it comes next), and the choice carries that question's "Answer",
// trimmed (empty when the list has no question there).
MenuChoice chooseMenuEntry(const QString &entry);

} // namespace Questions
