// The on-the-fly question window: the instructor types a question's title,
// its text in large type and its correct answer (shown as a bullet), or picks
// them from the prepared question list. The command bar makes a new window
// each time, takes the next question's title and answer from it, and closes
// it when that question stops; closing it shows the bar again.
#pragma once

#include "uikit/fadewindow.h"

#include <QList>

class ClickCanvas;
class QLabel;
class QLineEdit;
class QTextEdit;

class winOnTheFly : public FadeWindow
{
    Q_OBJECT

public:
    // Builds the window (the controls' opening runs here); open() shows it.
    winOnTheFly();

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

protected:
    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;

private:
    void buildControls();
    void txtTitle_Open();
    void txtAnswer_Open();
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
};
