/*
 * Builds the on-the-fly question window. Controls are placed at fixed design coordinates for a 681
 * by 484 window, and each is recorded with its edge locks so Event_Resized can recompute every
 * geometry from the design. The constructor builds the controls, then fills the title with the
 * next question number, sets the answer to the given text and clears the question text. Event_Open
 * focuses the title and moves the window to a spot on the primary screen clear of the command
 * bar's frame passed in at construction. The arrow's menu lists the question entries, and a choice
 * fills the answer, the title and the question text.
 */
#include "shell/winonthefly.h"

#include "session/currentsession.h"
#include "session/questions.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/picmover.h"
#include "support/gui/resources.h"
#include "uikit/answerkeyfilter.h"
#include "uikit/clickcanvas.h"
#include "uikit/popupmenu.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTextEdit>

namespace {

constexpr int kDesignWidth = 681;
constexpr int kDesignHeight = 484;

QLabel *heading(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(geometry);
    label->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Trebuchet MS"), 16, true));
    // Where the design's face is missing, a wider one must still fit.
    PicMover::AdjustFontForText(label, 16, 10);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(p);
    return label;
}

QLineEdit *plainField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setFrame(false);
    // Turns off the macOS focus ring, which would otherwise draw around a frameless field sitting
    // inside a bordered canvas.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

} // namespace

winOnTheFly::winOnTheFly(const QString &answer, const QRect &barFrame)
    : m_barFrame(barFrame)
{
    setObjectName(QStringLiteral("winOnTheFly"));
    setWindowTitle(QStringLiteral("On The Fly Question"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(kDesignWidth, kDesignHeight);
    // At this minimum every stretched control keeps a positive size: dw is -381, so
    // TxtQuestionBody's width goes from 501 to 120, and dh is -284, so ClickCanvas3's height goes
    // from 315 to 31.
    setMinimumSize(300, 200);
    // The controls must exist before the _Open steps, which write into them.
    buildControls();
    txtTitle_Open();
    txtAnswer_Open(answer);
    txtQuestion_Open();
}

QString winOnTheFly::title() const
{
    return txtTitle->text();
}

QString winOnTheFly::answer() const
{
    return txtAnswer->text();
}

void winOnTheFly::setAnswer(const QString &text)
{
    txtAnswer->setText(text);
}

void winOnTheFly::place(QWidget *control, const char *name, QRect design, int locks)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(design);
    // The design rectangle is stored rather than the current one, so each resize applies the full
    // size difference to the original and repeated resizes do not accumulate.
    m_placed.append({control, design, locks});
}

void winOnTheFly::buildControls()
{
    StaticText1 = heading(QStringLiteral("Question Title :"), this, {28, 18, 127, 18});
    place(StaticText1, "StaticText1", {28, 18, 127, 18}, Left | Top);

    ClickCanvas1 = new ClickCanvas(this);
    ClickCanvas1->setHasBorder(true);
    place(ClickCanvas1, "ClickCanvas1", {161, 14, 500, 22}, Left | Top | Right);

    txtTitle = plainField(this);
    AnswerKeyFilter::limitTyping(txtTitle, 30);
    txtTitle->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Arial Rounded MT Bold"), 16));
    place(txtTitle, "txtTitle", {169, 18, 470, 17}, Left | Top | Right);

    // Hidden in the design, which leaves the question menu out of reach: it
    // is shown here as the arrow at the title's right end, as in the bar's
    // question box.
    clkMenu1 = new ClickCanvas(QStringLiteral("DownArrow"), this);
    place(clkMenu1, "clkMenu1", {639, 14, 22, 22}, Top | Right);
    connect(clkMenu1, &ClickCanvas::Action, this, &winOnTheFly::clkMenu1_Action);

    StaticText3 = heading(QStringLiteral("Question :"), this, {28, 48, 121, 18});
    place(StaticText3, "StaticText3", {28, 48, 121, 18}, Left | Top);

    TxtQuestionBody = new QTextEdit(this);
    TxtQuestionBody->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Arial"), 28));
    TxtQuestionBody->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TxtQuestionBody->setAcceptRichText(true);
    place(TxtQuestionBody, "TxtQuestionBody", {160, 48, 501, 385}, Left | Top | Right | Bottom);

    txtQuestion = new QTextEdit(this);
    txtQuestion->setFrameShape(QFrame::NoFrame);
    txtQuestion->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Arial Rounded MT Bold"), 48));
    txtQuestion->hide();
    place(txtQuestion, "txtQuestion", {167, 52, 488, 380}, Left | Top | Right | Bottom);

    ClickCanvas3 = new ClickCanvas(this);
    ClickCanvas3->setHasBorder(true);
    ClickCanvas3->hide();
    place(ClickCanvas3, "ClickCanvas3", {161, 117, 500, 315}, Left | Top | Right | Bottom);

    StaticText2 = heading(QStringLiteral("Answer :"), this, {28, 444, 121, 18});
    place(StaticText2, "StaticText2", {28, 444, 121, 18}, Left | Bottom);

    ClickCanvas2 = new ClickCanvas(this);
    ClickCanvas2->setHasBorder(true);
    place(ClickCanvas2, "ClickCanvas2", {161, 442, 33, 22}, Left | Bottom);

    txtAnswer = plainField(this);
    // The one-character answer is masked on screen and can still be read back through answer().
    txtAnswer->setEchoMode(QLineEdit::Password);
    AnswerKeyFilter::limitTyping(txtAnswer, 1);
    txtAnswer->setFont(GraphicsExtensions::pixelFont(QStringLiteral("Arial Rounded MT Bold"), 11));
    // Kept inside its frame: stretched with the window it would run out of it.
    place(txtAnswer, "txtAnswer", {168, 446, 18, 16}, Left | Bottom);
    AnswerKeyFilter::install(txtAnswer);
}

void winOnTheFly::Event_Resized()
{
    const int dw = width() - kDesignWidth;
    const int dh = height() - kDesignHeight;
    for (const Placed &p : std::as_const(m_placed)) {
        QRect r = p.design;
        // A control locked to both opposite edges stretches by the size difference, one locked
        // only to the right or bottom moves by it, and any other keeps its design place. At 781
        // wide, dw is 100: txtTitle grows from 470 to 570 and clkMenu1 moves from 639 to 739.
        if ((p.locks & Left) && (p.locks & Right))
            r.setWidth(r.width() + dw);
        else if (p.locks & Right)
            r.moveLeft(r.left() + dw);
        if ((p.locks & Top) && (p.locks & Bottom))
            r.setHeight(r.height() + dh);
        else if (p.locks & Bottom)
            r.moveTop(r.top() + dh);
        p.control->setGeometry(r);
    }
}

void winOnTheFly::txtTitle_Open()
{
    QPalette p = txtTitle->palette();
    p.setColor(QPalette::Text, Resources::ThemeColour(QString(), QStringLiteral("LabelText")));
    txtTitle->setPalette(p);
    // The title counts the session's polls and adds one, so after 3 polls it reads "Question 4".
    txtTitle->setText(QStringLiteral("Question ") + QString::number(Voting::CurrentSession(true)->pollCount() + 1));
}

void winOnTheFly::txtAnswer_Open(const QString &answer)
{
    txtAnswer->setText(answer);
}

void winOnTheFly::txtQuestion_Open()
{
    txtQuestion->clear();
}

void winOnTheFly::Event_Open()
{
    txtTitle->setFocus();
    // Never over the bar: its play button starts the question typed here.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a primary screen, an 800 by 600 area at the origin is used.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    move(openingPlace(frameGeometry().size(), m_barFrame, available));
}

QPoint winOnTheFly::openingPlace(const QSize &size, const QRect &bar, const QRect &available)
{
    constexpr int kGap = 8;
    // Clamps value so a span of length fits in low to low+room. When length exceeds room, qMax
    // wins and the start edge stays on screen. With low 0, room 800, length 681 and value 500,
    // qMin gives 119 and qMax keeps 119.
    const auto within = [&](int value, int low, int length, int room) {
        return qMax(low, qMin(value, low + room - length));
    };
    const QPoint centred(
        within(available.left() + (available.width() - size.width()) / 2, available.left(), size.width(), available.width()),
        within(available.top() + (available.height() - size.height()) / 2, available.top(), size.height(),
               available.height()));
    // An empty bar rectangle means there is nothing to avoid.
    if (bar.isEmpty() || !QRect(centred, size).intersects(bar))
        return centred;
    // Tried in order below, right, above and left of the bar, each keeping the centred coordinate
    // on the other axis and leaving kGap pixels. QRect's right() and bottom() are the last pixel
    // inside, hence the +1.
    const QList<QPoint> beside{{centred.x(), bar.bottom() + 1 + kGap},
                               {bar.right() + 1 + kGap, centred.y()},
                               {centred.x(), bar.top() - kGap - size.height()},
                               {bar.left() - kGap - size.width(), centred.y()}};
    for (const QPoint &p : beside) {
        const QRect r(p, size);
        // A side is taken only if the whole window fits on the available area there.
        if (available.contains(r) && !r.intersects(bar))
            return p;
    }
    // No side has the room: below the bar, as far up the screen as it goes.
    return {centred.x(), within(bar.bottom() + 1 + kGap, available.top(), size.height(), available.height())};
}

void winOnTheFly::Event_Close()
{
    emit closed();
}

void winOnTheFly::clkMenu1_Action()
{
    popupQuestionMenu();
}

void winOnTheFly::popupQuestionMenu()
{
    QStringList texts = Questions::menuEntries();
    // With no entries in the question list, the menu offers one entry built from the current
    // question text.
    if (texts.isEmpty())
        texts << QStringLiteral("Q1. ") + txtQuestion->toPlainText();
    const QString chosen = PopupMenu::chooseText(texts);
    // Only a null result skips the choice; a non-null empty text is still passed on.
    if (!chosen.isNull())
        cmmQuestionAction(chosen);
}

void winOnTheFly::cmmQuestionAction(const QString &text)
{
    const Questions::MenuChoice choice = Questions::chooseMenuEntry(text);
    txtAnswer->setText(choice.answer);
    txtTitle->setText(choice.title);
    // Moves the cursor back to the start, so a title longer than the field shows its beginning.
    txtTitle->setCursorPosition(0);
    txtQuestion->setPlainText(choice.title);
}
