// The Question & Polling page: the question information box, the poll
// clock, the response grid (with samples of its two looks) and the chart.
#include "settings/frmprefs.h"

#include "support/gui/resources.h"
#include "uikit/clickcanvas.h"
#include "uikit/dictionarycontrols.h"

#include <QLabel>

// All help buttons here use the `frmPrefs_QP` topic. A stored ShowQuestionBox is read as a
// Boolean, so "1" selects radio 27 and "yes" falls back to "False".
void frmPrefs::buildQuestionPage(QWidget *page)
{
    const QString topic = QStringLiteral("frmPrefs_QP");

    label(page, QStringLiteral("Question Information"), {23, 116, 160, 17}, 1);
    separator(page, {183, 119, 505, 8});
    label(page,
          QStringLiteral("Question information displayed in the Tallix toolbar allows you to enter a question title and "
                         "designate the correct answer (not visible to students)."),
          {80, 143, 580, 33}, 4);
    helpButton(page, QStringLiteral("Canvas231"), {665, 141, 24, 26}, topic);
    QWidget *box = group(page, {126, 181, 364, 60});
    radio(box, 27, {126, 181, 360, 25});
    radio(box, 28, {126, 210, 265, 25});

    label(page, QStringLiteral("Polling Timer"), {23, 249, 100, 17}, 1);
    separator(page, {128, 252, 568, 10});
    label(page,
          QStringLiteral("The timer counts while the question is active. Counting up keeps the polling open until "
                         "manually stopped while counting down automatically closes polling when the timer reaches "
                         "zero."),
          {80, 276, 560, 51}, 4);
    helpButton(page, QStringLiteral("Canvas2312"), {665, 274, 24, 26}, topic);
    QWidget *clock = group(page, {126, 332, 140, 54});
    radio(clock, 12, {126, 332, 191, 25});
    radio(clock, 13, {126, 361, 136, 25});
    // Widened after its buttons are placed, because radio 12 is 191 wide and would run past the
    // 140 the group was given (126+191 = 317 against 266).
    clock->resize(200, 54);
    DictionaryEditField *timer = field(page, 1, {271, 363, 82, 20}, 10, {267, 361, 109, 25});
    // Typing is shut out; the value changes only through `chooseTimer`, whose `timerChoices` run
    // from "00:15" to "04:00" in 15-second steps (16 entries), with "00:30" as the default.
    timer->setReadOnly(true);
    timer->setFocusPolicy(Qt::NoFocus);
    // The arrow beside the read-only field; its Action signal opens the timer choices.
    m_timerButton = new ClickCanvas(QStringLiteral("DownArrow"), page);
    m_timerButton->setObjectName(QStringLiteral("ClickCanvas1"));
    place(m_timerButton, {354, 363, 20, 20});
    m_timerButton->setMode(ClickCanvas::PushMode);
    connect(m_timerButton, &ClickCanvas::Action, this, &frmPrefs::chooseTimer);
    label(page, QStringLiteral("(min:sec)"), {381, 367, 60, 15}, 2);

    label(page, QStringLiteral("Response Grid"), {23, 389, 110, 19}, 1);
    separator(page, {132, 392, 556, 11});
    label(page,
          QStringLiteral("A response grid provides additional confirmation that a student\u2019s answer has been received."),
          {80, 408, 600, 20});
    QWidget *grid = group(page, {126, 430, 221, 52});
    radio(grid, 14, {126, 433, 210, 21});
    radio(grid, 15, {126, 460, 198, 18});
    QWidget *votes = group(page, {196, 486, 300, 50});
    radio(votes, 19, {196, 486, 220, 25});
    radio(votes, 20, {196, 511, 300, 25});
    // The two looks of the grid, shown while the pointer rests on a sample.
    const QRect samples[] = {{420, 490, 85, 17}, {500, 515, 85, 17}};
    // Each sample passes its own index (0 or 1) to `showSample`; the lambda copies `i`, so each
    // sample keeps its own index after the loop ends.
    for (int i = 0; i < 2; ++i) {
        auto *sample = new ClickCanvas(QStringLiteral("SeeSample"), page);
        sample->setObjectName(QStringLiteral("clkSample_%1").arg(i));
        place(sample, samples[i]);
        sample->setMode(ClickCanvas::InertMode);
        sample->setValue(true);
        connect(sample, &ClickCanvas::MouseEnter, this, [this, i] { showSample(i); });
        // Leaving the sample closes the help window the hover opened, so a sample shows only while
        // the pointer rests on it.
        connect(sample, &ClickCanvas::MouseExit, this, &frmPrefs::closeHelpWindow);
    }

    label(page, QStringLiteral("Results Chart"), {23, 546, 100, 17}, 1);
    separator(page, {130, 548, 558, 15});
    helpButton(page, QStringLiteral("Canvas23121"), {665, 556, 24, 26}, topic);
    QWidget *chart = group(page, {126, 558, 541, 30});
    // ChartType stores codes 1, 2 and 0 for the three looks left to right, and these are compared
    // as numbers, with 1 (color histogram) as the default.
    radio(chart, 16, {152, 559, 140, 25});
    radio(chart, 17, {360, 559, 104, 25});
    radio(chart, 18, {553, 558, 90, 25});
    const struct
    {
        const char *picture;
        QRect at;
    } charts[] = {{"chart_chisto", {173, 590, 82, 57}}, {"chart_histo", {382, 590, 82, 57}}, {"chart_pie", {571, 590, 82, 57}}};
    for (const auto &c : charts) {
        auto *picture = new QLabel(page);
        picture->setObjectName(QStringLiteral("cvsChart_") + QString::fromLatin1(c.picture));
        place(picture, c.at);
        // Scaled to fit 82×57 with its aspect ratio kept, so a picture of another shape leaves a
        // margin on one side of the label.
        picture->setPixmap(Resources::ThemePicture(QString(), QString::fromLatin1(c.picture))
                               .scaled(c.at.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}
