// The Scoring page: participation points and their requirement, the points
// of any and of the correct answer, and the session's limit.
#include "settings/frmprefs.h"

#include "uikit/dictionarycontrols.h"

#include <QFrame>
#include <QLabel>

// Help buttons here use the `frmPrefs_Scoring` topic. The defaults shown are the scoring's own
// `ScoringSettings` fallbacks.
void frmPrefs::buildScoringPage(QWidget *page)
{
    const QString topic = QStringLiteral("frmPrefs_Scoring");

    label(page, QStringLiteral("Participation (Session-Based) Points"), {23, 116, 290, 17}, 1);
    separator(page, {300, 119, 396, 8});
    label(page,
          QStringLiteral("Participation points are awarded to students just for responding (regardless of how they "
                         "respond) and are earned for the overall session (not individual questions). Participation "
                         "points are useful for rewarding attendance and encouraging student engagement and "
                         "accountability."),
          {80, 140, 570, 67}, 4);
    helpButton(page, QStringLiteral("Canvas23122"), {665, 141, 24, 26}, topic);
    label(page, QStringLiteral("Session Participation Points:"), {90, 211, 204, 17}, 8);
    // Points fields take up to three digits and two decimals, "\d{0,3}(\.\d{0,2})?", so 999.99 is
    // the largest value and "12.345" is refused; an empty field reads as 0 points.
    field(page, 2, {306, 209, 69, 20}, 5, {299, 207, 83, 24});
    label(page, QStringLiteral("(Points are awarded all-or-nothing for the session)"), {395, 213, 258, 20}, 2);
    label(page, QStringLiteral("Requirement to Earn Participation Points:"), {132, 237, 300, 17});
    QWidget *requirement = group(page, {189, 257, 408, 136});
    // The requirement codes on screen run 3, 0, 1, 2, 4, from strictest to loosest.
    radio(requirement, 32, {190, 257, 400, 25});
    radio(requirement, 21, {190, 283, 400, 25});
    radio(requirement, 22, {190, 309, 400, 25});
    radio(requirement, 23, {190, 335, 400, 25});
    radio(requirement, 33, {190, 361, 400, 25});

    label(page, QStringLiteral("Performance (Question-Based) Points"), {23, 399, 290, 17}, 1);
    separator(page, {300, 402, 396, 9});
    label(page,
          QStringLiteral("Performance points are awarded on a per question basis and are earned in addition to any "
                         "session-based participation points."),
          {80, 423, 560, 36}, 4);
    helpButton(page, QStringLiteral("Canvas23123"), {665, 421, 24, 26}, topic);
    label(page, QStringLiteral("Question Performance Points:"), {132, 469, 200, 17});
    label(page, QStringLiteral("Points for Responding:"), {150, 499, 208, 17}, 8);
    // A stored "1e2" shows as "100" and True as "1" via `pointsIn`; what is stored stays unchanged
    // until another value is typed.
    field(page, 3, {371, 497, 64, 20}, 3, {363, 495, 78, 24});
    label(page, QStringLiteral("Points for Correct Response:"), {150, 533, 208, 17}, 8);
    field(page, 4, {370, 531, 64, 20}, 4, {363, 529, 78, 24});
    // The bracket that joins the two fields to their note.
    for (const QRect &r : {QRect(447, 506, 16, 1), QRect(463, 506, 1, 36), QRect(447, 541, 16, 1), QRect(464, 524, 14, 1)}) {
        auto *line = new QFrame(page);
        line->setFrameShape(QFrame::Box);
        // The solid black background with no border turns each frame, 1 pixel high or wide, into a
        // plain line.
        line->setStyleSheet(QStringLiteral("background: black; border: none;"));
        place(line, r);
    }
    // Style 2|4 gives small, wrapped text, which fits the sentence into the 170×28 box.
    label(page, QStringLiteral("Each question is worth the total of these two point values"), {489, 512, 170, 28}, 2 | 4);

    label(page, QStringLiteral("Total Performance Points:"), {23, 560, 190, 17}, 1);
    separator(page, {209, 563, 487, 10});
    helpButton(page, QStringLiteral("Canvas23124"), {665, 576, 24, 26}, topic);
    QWidget *limit = group(page, {80, 586, 405, 56});
    // Sum adds every question's points; Max limits them to the value in the field beside radio 25.
    radio(limit, 24, {80, 586, 400, 25});
    radio(limit, 25, {80, 614, 400, 25});
    // Index 5 is the maximum points field, drawn level with the Max radio so the two read as one
    // line.
    field(page, 5, {493, 617, 83, 20}, 1, {486, 615, 97, 24});
}
