// The correct-answer strip of the results chart window: six answer slots
// across the middle of the chart with which the instructor reveals, sets or
// corrects the shown poll's correct answer. It shows while the pointer moves
// over the chart, stays for two seconds, fades during the third and hides;
// its weight (buttonWeight) drives both.
#include "results/frmhistogram.h"

#include "results/answercolours.h"
#include "results/eventcanvas.h"
#include "results/resultsfonts.h"
#include "results/resultslayout.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/resources.h"
#include "support/morestringstuff.h"

#include <QCursor>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

namespace {

using ResultsLayout::whole;

// Splits the strip into six equal columns: slot 0 is the "?" slot and 1 to 5 are the answers. Each
// is inset 2 pixels at the sides and 1 at the top and bottom. Example: a 600 by 40 strip gives s =
// 100, so slot 2 is at (202, 1), 96 by 38.
QRect slotRect(int slot, int stripWidth, int stripHeight)
{
    const int s = whole(stripWidth / 6.0);
    return {s * slot + 2, 1, s - 4, stripHeight - 2};
}

} // namespace

void frmHistogram::setButtonWeight(double value)
{
    // Negative weights clamp to exactly 0, so the falling weight always ends on 0 and the timer
    // can stop.
    if (value < 0.0)
        value = 0.0;
    if (value == mButtonweight)
        return;
    mButtonweight = value;
    // A positive weight shows the strip and keeps the timer ticking every 100 ms. Otherwise the
    // strip hides and a single last tick is scheduled.
    if (value > 0.0 && !compare && cp && !AppState::InQuestion()) {
        cvsSelectCorrect->show();
        cvsSelectCorrect->raise();
        Timer1->setSingleShot(false);
        Timer1->start(100);
    } else {
        cvsSelectCorrect->hide();
        Timer1->setSingleShot(true);
        Timer1->start(100);
    }
    cvsSelectCorrect->update();
}

void frmHistogram::Timer1_Action()
{
    // Each 100 ms tick takes 0.1 off the weight. Opacity is capped at 1, so a weight of 3 keeps
    // the strip fully visible for about 20 ticks, then fades over the last 10.
    setButtonWeight(buttonWeight() - 0.1);
    if (buttonWeight() == 0.0)
        Timer1->stop();
}

void frmHistogram::cvsSelectCorrect_Paint(QPainter &g)
{
    const int w = g.device()->width();
    const int h = g.device()->height();
    // The buffer is reallocated only when the strip's size changes, and at least 1 by 1. It is
    // wiped to white on every paint.
    if (backBuffer.isNull() || backBuffer.width() != w || backBuffer.height() != h)
        backBuffer = QImage(qMax(1, w), qMax(1, h), QImage::Format_ARGB32_Premultiplied);
    backBuffer.fill(Qt::white);

    const auto poll = Voting::CurrentSession(true)->poll(m_pollIndex);
    // With no poll or an anonymous poll, the method returns before the buffer is drawn, so the
    // strip shows nothing.
    if (!poll || poll->AnonymousPolling)
        return;

    const QColor buttonColour = Resources::ThemeColour(QString(), QStringLiteral("Button.1"));
    const QPoint pointer = cvsSelectCorrect->mapFromGlobal(QCursor::pos());
    {
        QPainter b(&backBuffer);
        b.setRenderHint(QPainter::Antialiasing, true);
        const QString family = QStringLiteral("Arial Rounded MT Bold");
        b.setFont(ResultsFonts::font(family, 20));
        // A correct answer that is set but not yet revealed turns the whole strip into one "Show
        // Answer" button.
        if (!poll->showAnswer && poll->correctAnswer() > 0) {
            const QRectF button(2, 1, w - 4, h - 2);
            b.setPen(buttonColour);
            b.setBrush(Qt::white);
            b.drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            const QFontMetricsF fm(b.font(), &backBuffer);
            // The baseline h/2 - height/2 + ascent puts the middle of the text box on the strip's
            // middle.
            GraphicsExtensions::DrawCentredString(b, QStringLiteral("Show Answer"), whole(w / 2.0),
                                                  whole(h / 2.0 - fm.height() / 2 + fm.ascent()));
        } else {
            const bool monochrome = AnswerColours::monochromeChart();
            const int s = whole(w / 6.0);
            for (int slot = 0; slot <= 5; ++slot) {
                QColor colour = slot == 0 ? QColor(255, 255, 255)
                                          : (monochrome ? AnswerColours::monochrome() : AnswerColours::answer(slot));
                const QRect r = slotRect(slot, w, h);
                // Hover is judged from the cursor's position at paint time, not from a mouse
                // event.
                const bool hovered = containsPoint(r.left(), r.top(), r.width(), r.height(), pointer.x(), pointer.y());
                b.setFont(ResultsFonts::font(family, 20, hovered));
                // A hovered answer slot is tinted halfway to white: a channel of 101 becomes 101 +
                // 77 = 178.
                if (hovered && slot > 0) {
                    colour = QColor(whole(colour.red() + (255 - colour.red()) / 2.0),
                                    whole(colour.green() + (255 - colour.green()) / 2.0),
                                    whole(colour.blue() + (255 - colour.blue()) / 2.0));
                }
                // Once a correct answer exists, this overrides the hover tint. The correct slot
                // takes the correct colour, and every other slot, "?" included, takes the wrong
                // colour.
                if (poll->correctAnswer() > 0)
                    colour = slot == poll->correctAnswer() ? AnswerColours::correct() : AnswerColours::wrong();
                const QColor outline = poll->correctAnswer() > 0 ? QColor(255, 255, 255) : buttonColour;
                b.setPen(outline);
                b.setBrush(colour);
                b.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
                const QFontMetricsF fm(b.font(), &backBuffer);
                GraphicsExtensions::DrawCentredString(b, slot == 0 ? QStringLiteral("?") : MoreStringStuff::VoteLabel(slot),
                                                      whole(s * slot + 2 + s / 2.0),
                                                      whole(h / 2.0 - fm.height() / 2 + fm.ascent()));
            }
        }
    }
    g.setOpacity(qMin(buttonWeight(), 1.0));
    g.drawImage(0, 0, backBuffer);
}

bool frmHistogram::cvsSelectCorrect_MouseDown(int, int)
{
    const auto session = Voting::CurrentSession(true);
    const auto poll = session->poll(m_pollIndex);
    if (!poll || poll->AnonymousPolling)
        return true;
    // A click on the "Show Answer" button only reveals the answer. Otherwise the slot under the
    // cursor becomes the correct answer, with slot 0 passing 0.
    if (!poll->showAnswer && poll->correctAnswer() > 0) {
        poll->showAnswer = true;
    } else {
        const QPoint pointer = cvsSelectCorrect->mapFromGlobal(QCursor::pos());
        for (int slot = 0; slot <= 5; ++slot) {
            const QRect r = slotRect(slot, cvsSelectCorrect->width(), cvsSelectCorrect->height());
            if (!containsPoint(r.left(), r.top(), r.width(), r.height(), pointer.x(), pointer.y()))
                continue;
            poll->setCorrectAnswer(slot);
            poll->showAnswer = true;
            cvsSelectCorrect->hide();
            // The session is saved only when a slot is picked; a click in the gaps between slots
            // changes nothing. Every path returns true.
            session->save(QString(), QString());
            break;
        }
    }
    UpdateSelf();
    return true;
}
