// The General page: course name, the instructor's remote, the command bar's
// size and start position, the frequency code and its reminder, and the
// browser-voting setup with the two product links.
#include "settings/frmprefs.h"

#include "uikit/dictionarycontrols.h"
#include "uikit/modhelp.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

// A blue link that loses its underline and shows the pointing hand while
// the pointer is on it, and opens its page on the press.
class LinkLabel final : public QLabel
{
public:
    // Keeps `topic` for the press and paints the text blue and underlined; the underline is the
    // resting look, and hovering takes it away.
    LinkLabel(const QString &text, QString topic, QWidget *parent)
        : QLabel(text, parent)
        , m_topic(std::move(topic))
    {
        // `palette()` hands back a copy, so the blue is set on that copy and put back with
        // `setPalette`; `WindowText` is the role a QLabel draws its text in.
        QPalette blue = palette();
        blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
        setPalette(blue);
        setUnderline(true);
        setToolTip(QStringLiteral("Click here to read more about Nimbra and signup for beta test."));
    }

protected:
    // While the pointer is on the link, the underline goes and the pointing hand shows; the base
    // call still runs so QLabel sees the event.
    void enterEvent(QEnterEvent *event) override
    {
        setUnderline(false);
        setCursor(Qt::PointingHandCursor);
        QLabel::enterEvent(event);
    }
    // Undoes `enterEvent` in reverse order, giving back the parent's cursor and the resting
    // underline.
    void leaveEvent(QEvent *event) override
    {
        unsetCursor();
        setUnderline(true);
        QLabel::leaveEvent(event);
    }
    // The help page opens on the press, not the release; the press is then ignored, so Qt passes
    // it on to the parent widget as it does any ignored mouse event.
    void mousePressEvent(QMouseEvent *event) override
    {
        modHelp::showHelp(m_topic);
        event->ignore();
    }

private:
    // `font()` is a copy as well, so the underline is changed on the copy and the whole font is
    // put back.
    void setUnderline(bool on)
    {
        QFont f = font();
        f.setUnderline(on);
        setFont(f);
    }

    // The help topic handed to `modHelp::showHelp`; it is separate from the shown text, though
    // both links here use their caption.
    QString m_topic;
};

} // namespace

// Every rectangle here is in window coordinates (see `place`), and every help button on the page
// opens the same `frmPrefs_General` topic.
void frmPrefs::buildGeneralPage(QWidget *page)
{
    const QString topic = QStringLiteral("frmPrefs_General");

    // Course and instructor remote.
    label(page, QStringLiteral("Course Name:"), {132, 116, 170, 24});
    // Index 7 matches the CourseName row of `PrefsBindings::fields()`: AnyText, empty by default,
    // and any text passes because its pattern is empty.
    field(page, 7, {315, 114, 272, 23}, 8, {309, 112, 283, 28});
    label(page, QStringLiteral("Instructor's Remote ID:"), {132, 146, 170, 30});
    // At most eight digits: the field's rule holds it to them, not a length
    // limit, which would cut a pasted "#" and eight digits short before the
    // rule could take the digits.
    field(page, 8, {316, 154, 104, 20}, 6, {309, 152, 118, 24});
    // Worked through `fieldTakes`, a pasted "#00ab12CD" loses its "#" to `remoteDigits`, leaving
    // eight hex digits that match "[0-9A-Fa-f]{0,8}"; a ninth digit fails the rule.
    label(page, QStringLiteral("(8 character code printed on back of remote)"), {434, 154, 224, 17}, 2);
    helpButton(page, QStringLiteral("Canvas2"), {665, 153, 24, 26}, topic);

    // Toolbar.
    label(page, QStringLiteral("Toolbar"), {23, 183, 60, 24}, 1);
    separator(page, {86, 186, 612, 15});
    label(page, QStringLiteral("The Tallix toolbar floats on the screen above your presentation material"),
          {86, 200, 570, 17});
    helpButton(page, QStringLiteral("Canvas21"), {665, 200, 24, 26}, topic);
    label(page, QStringLiteral("Toolbar Size:"), {132, 237, 88, 17});
    // Indices 10 and 11 match the CommandBarSize rows (Small, Large). Its reading is Either, so a
    // stored "big" is not "Small" and selects Large.
    QWidget *size = group(page, {258, 230, 158, 28});
    radio(size, 10, {264, 236, 60, 17});
    radio(size, 11, {326, 236, 64, 18});
    label(page, QStringLiteral("Reset Tallix toolbar to its start position."), {132, 272, 285, 21}, 4);
    auto *reset = new QPushButton(QStringLiteral("Reset"), page);
    reset->setObjectName(QStringLiteral("cmdReset"));
    place(reset, {426, 270, 61, 21});
    // Off, so the Reset button never becomes the dialog's default button that Enter presses from a
    // field.
    reset->setAutoDefault(false);
    // The start position is saved at once, not on Set For Course, so Cancel does not undo it.
    connect(reset, &QPushButton::clicked, this, &frmPrefs::resetCommandBar);

    // Frequency code.
    label(page, QStringLiteral("Frequency Code"), {23, 289, 120, 30}, 1);
    separator(page, {144, 297, 553, 15});
    label(page,
          QStringLiteral("The two-letter frequency code helps prevent accidental interference between different bases "
                         "in close proximity. Students must set their Tallix remote to match this code."),
          {90, 313, 570, 39}, 4);
    helpButton(page, QStringLiteral("Canvas22"), {665, 313, 24, 26}, topic);
    label(page, QStringLiteral("Subfrequency Code 1"), {132, 355, 150, 18});
    // Indices 0 to 4 match the Frequency1 rows A to E, and 5 to 9 below match Frequency2. These
    // are compared whole and without regard to case, so " B" matches none and the window shows the
    // default "A".
    QWidget *first = group(page, {314, 350, 268, 34});
    radio(first, 0, {315, 355, 40, 16});
    radio(first, 1, {365, 355, 40, 16});
    radio(first, 2, {415, 355, 40, 16});
    radio(first, 3, {467, 355, 40, 16});
    radio(first, 4, {517, 355, 40, 16});
    label(page, QStringLiteral("Subfrequency Code 2"), {132, 389, 150, 19});
    QWidget *second = group(page, {314, 385, 268, 26});
    radio(second, 5, {315, 389, 40, 17});
    radio(second, 6, {365, 389, 40, 17});
    radio(second, 7, {415, 389, 40, 17});
    radio(second, 8, {465, 389, 40, 17});
    radio(second, 9, {517, 389, 40, 17});
    label(page, QStringLiteral("When frequency code is changed, show an alert message:"), {132, 420, 400, 17});
    // The on-screen order differs from the codes the radios store: 26=0, 29=1, 31=3, 44=-1, 30=2.
    // The codes are compared as numbers, so a stored "1.0" still selects "for 5 Seconds".
    QWidget *alert = group(page, {194, 444, 311, 86});
    radio(alert, 26, {212, 449, 170, 25});
    radio(alert, 29, {384, 449, 120, 25});
    radio(alert, 31, {212, 478, 130, 25});
    radio(alert, 44, {384, 478, 110, 25});
    radio(alert, 30, {212, 505, 130, 25});

    // Browser voting and remote polling.
    label(page, QStringLiteral("Nimbra Outvane"), {23, 535, 245, 30}, 1);
    separator(page, {280, 544, 417, 15});
    // The first argument is the shown caption and the second is the help topic the press opens.
    auto *nimbra = new LinkLabel(QStringLiteral("Nimbra"), QStringLiteral("Nimbra"), page);
    nimbra->setObjectName(QStringLiteral("lblLearnMore1"));
    place(nimbra, {90, 563, 50, 17});
    label(page, QStringLiteral("enables your students to vote using a web-based clicker."), {142, 563, 420, 17});
    helpButton(page, QStringLiteral("Canvas23"), {665, 564, 24, 26}, topic);
    auto *outvane = new LinkLabel(QStringLiteral("Outvane"), QStringLiteral("Outvane"), page);
    outvane->setObjectName(QStringLiteral("lblLearnMore"));
    place(outvane, {90, 581, 56, 17});
    label(page, QStringLiteral("allows you to poll students from multiple classrooms using"), {148, 581, 420, 17});
    label(page, QStringLiteral("satellite bases."), {90, 599, 120, 17});
    m_setup = new QPushButton(QStringLiteral("Nimbra/Outvane Setup..."), page);
    m_setup->setObjectName(QStringLiteral("cmdEnableNimbra"));
    place(m_setup, {311, 624, 194, 22});
    m_setup->setAutoDefault(false);
    // Through `openBrowserVotingSetup`, this can emit `registrationRequested`, and the window
    // stays hidden until the connected slot returns.
    connect(m_setup, &QPushButton::clicked, this, &frmPrefs::openBrowserVotingSetup);
}
