// The key filter of the answer fields (the command bar's question box and the
// on-the-fly window): control keys and the answer letters A to E in either
// case pass; any other key sounds the system beep and is swallowed. Also the
// limit on what can be typed into these windows' text fields.
#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

class AnswerKeyFilter : public QObject
{
    Q_OBJECT
public:
    // Filters the keys typed into `field` for as long as the field lives.
    static void install(QLineEdit *field);

    // The key handler's rule on the key's text: true when the key is
    // swallowed.
    static bool swallows(const QString &key);

    // At most `maxLength` characters can be typed into the field; a text
    // set in code is kept whole (a field's own maximum would cut it).
    static void limitTyping(QLineEdit *field, int maxLength);

protected:
    explicit AnswerKeyFilter(QObject *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;
};
