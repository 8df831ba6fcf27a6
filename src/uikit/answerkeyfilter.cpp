/*
 * Gives line edits two things. One is a key filter that lets through A to E in either case and any
 * key outside printable ASCII, beeping through the SystemBeep seam for the rest. The other is a
 * validator that caps how many characters can be typed.
 */
#include "uikit/answerkeyfilter.h"

#include "support/systembeep.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

AnswerKeyFilter::AnswerKeyFilter(QObject *parent)
    : QObject(parent)
{
}

void AnswerKeyFilter::install(QLineEdit *field)
{
    // The filter is parented to the field, so it is deleted along with the field.
    if (field)
        field->installEventFilter(new AnswerKeyFilter(field));
}

void AnswerKeyFilter::limitTyping(QLineEdit *field, int maxLength)
{
    if (!field)
        return;
    field->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^.{0,%1}$").arg(maxLength), QRegularExpression::DotMatchesEverythingOption),
        field));
}

bool AnswerKeyFilter::swallows(const QString &key)
{
    // Keys without text (arrows, function keys) count as control keys.
    if (key.isEmpty())
        return false;
    const char16_t k = key.at(0).unicode();
    // Control characters and non-ASCII characters always pass.
    if (k < 32 || k >= 127)
        return false;
    const QChar letter = key.at(0).toUpper();
    return !(letter >= QLatin1Char('A') && letter <= QLatin1Char('E'));
}

bool AnswerKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (swallows(key->text())) {
            Seam<SystemBeep>::get().beep();
            // Returning true stops the key before the field sees it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
