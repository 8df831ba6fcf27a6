// The on-the-fly question window: the instructor types a question's title,
// its text in large type and its correct answer (shown as a bullet), or picks
// them from the prepared question list. The command bar has a new window
// made each time, takes the next question's title and answer from it (its
// properties `title` and `answer`), and closes it when that question stops;
// closing it shows the bar again.
#pragma once

#include "uikit/fadewindow.h"

#include <QList>
#include <QRect>

class ClickCanvas;
class QLabel;
class QLineEdit;
class QTextEdit;

class winOnTheFly : public FadeWindow
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString answer READ answer WRITE setAnswer)

public:
    // Builds the window (the controls' opening runs here) with `answer` in
    // its answer field; open() shows it, clear of the bar's frame
    // `barFrame` (empty: no bar shown).
    explicit winOnTheFly(const QString &answer = QString(), const QRect &barFrame = QRect());

    // The question's title and correct answer as typed.
    QString title() const;
    QString answer() const;
    void setAnswer(const QString &text);

    void clkMenu1_Action();
    void popupQuestionMenu();

    // Where a window of this size opens: centred in the screen's available
    // area, or, when that would cover the command bar, beside the bar
    // (below, right, above or left of it, the first that fits the screen).
    static QPoint openingPlace(const QSize &size, const QRect &bar, const QRect &available);

signals:
    // The window has closed: the bar shows again.
    void closed();

protected:
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;

private:
    void buildControls();
    void txtTitle_Open();
    void txtAnswer_Open(const QString &answer);
    void txtQuestion_Open();
    void cmmQuestionAction(const QString &text);

    // Which window edges a control keeps its distance to as the window is
    // resized.
    enum Lock { Left = 1, Top = 2, Right = 4, Bottom = 8 };
    struct Placed
    {
        QWidget *control;
        QRect design;
        int locks;
    };
    void place(QWidget *control, const char *name, QRect design, int locks);
    QList<Placed> m_placed;
    QRect m_barFrame;

    QLabel *StaticText1 = nullptr;
    ClickCanvas *ClickCanvas1 = nullptr;
    QLineEdit *txtTitle = nullptr;
    ClickCanvas *clkMenu1 = nullptr;
    QLabel *StaticText3 = nullptr;
    QTextEdit *TxtQuestionBody = nullptr;
    QTextEdit *txtQuestion = nullptr;
    ClickCanvas *ClickCanvas3 = nullptr;
    QLabel *StaticText2 = nullptr;
    ClickCanvas *ClickCanvas2 = nullptr;
    QLineEdit *txtAnswer = nullptr;
};
