// The response grid: one cell per ID that has voted (a remote, or in the
// school edition the student it stands for), in pages, each coloured by the
// answer last recorded for it or, when only the receipt of votes is to be
// shown, by whether its votes are odd or even in number. One shared window;
// the dispatcher's student votes reach it through recordVote.
#pragma once

#include "uikit/fadewindow.h"

#include <QHash>
#include <QList>
#include <QStaticText>
#include <QString>
#include <QStringList>

class ClickCanvas;
class EventCanvas;

class frmGrid : public FadeWindow
{
    Q_OBJECT

public:
    // The shared grid, made on first use and again after it closed; shown
    // from its making exactly while "ShowGrid" asks for it.
    static frmGrid *instance();
    static frmGrid *existing();
    // Builds the grid ahead of its first use, hidden and not yet opened (its
    // window-system window made), so that a question's start only shows it.
    // Nothing when it exists.
    static void prepare();

    // --- Properties: parallel lists whose entry 0 is a placeholder ---------
    // The IDs in their cells' order, the answer last recorded for each and
    // the number of its votes.
    const QStringList &ids() const { return m_ids; }
    const QStringList &votes() const { return m_votes; }
    const QList<qint32> &counts() const { return m_counts; }
    // New IDs take their place in descending order rather than at the end
    // (an ID keeps the cell it has).
    bool sortsIDs() const { return sortIDs; }
    void setSortIDs(bool descending) { sortIDs = descending; }
    // The page shown, 0 the first.
    qint32 page() const { return m_page; }
    // Shows the page `index` (0 the first; a page past the last IDs is empty).
    void showPage(qint32 index);
    // As the last paint laid the page out.
    qint32 rows() const { return m_rows; }
    qint32 cols() const { return m_cols; }
    // The grid holds votes of an anonymous poll: it keeps only their
    // receipt, and shows receipts whatever "ShowGridVotes" says, until it
    // is cleared for the next question.
    bool holdsAnonymousVotes() const { return m_anonymousVotes; }
    // The cells show receipts (odd or even numbers of votes) in place of
    // answers: while "ShowGridVotes" is off or an anonymous question is
    // open, and for an anonymous question's votes until the next clearing.
    // The legend of the answers' colours shows exactly while they do not.
    bool showsReceipts() const;

    // --- Methods -------------------------------------------------------------
    // The answer's letter ("A" to "E", "L", "?" otherwise) for the ID.
    void recordVote(qint32 answer, const QString &id);
    // One vote of the ID; the letter is kept as given.
    void recordVote(const QString &vote, const QString &id);
    // Forgets every vote and count, keeps the IDs and the page.
    void clearVotes();
    QColor colorForVote(const QString &vote) const;
    void refreshUI();
    // The number of IDs.
    qint32 voteCount() const { return qint32(m_votes.size() - 1); }

    // Draws the page onto g at g's size (the canvas's paint; usable on any
    // surface) and stores the rows and columns it laid out.
    void cvsVotes_Paint(QPainter &g);
    void clkPrevious_Action();
    void clkNext_Action();

protected:
    frmGrid();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The controls, each under its object name (tests find them by it).
    ClickCanvas *clkHEad = nullptr;
    ClickCanvas *clkColors = nullptr;
    EventCanvas *cvsVotes = nullptr;
    ClickCanvas *clkPrevious = nullptr;
    ClickCanvas *clkNext = nullptr;

    void buildControls();
    // The canvas's place for the setting "ShowGridVotes": below the legend
    // while the votes show, over it (and the legend hidden) while not.
    // True when it moved the canvas.
    bool placeLegend();
    void followShowGrid();
    // The page buttons for the page as the last paint laid it out.
    void showPageButtons();
    // The ID the cell shows for a remote: the remote itself, or in the
    // school edition its student ("" when the vote is to be dropped).
    QString shownID(const QString &id) const;
    // The first entry of `ids` equal to `shown` but for case, or -1: through
    // the index while the IDs are kept in arrival order.
    qsizetype findID(const QString &shown);


    QStringList m_votes{QString()};
    QStringList m_ids{QString()};
    bool sortIDs = false;
    qint32 m_page = 0;
    qint32 m_rows = 10;
    qint32 m_cols = 5;
    QList<qint32> m_counts{0};
    bool m_anonymousVotes = false;

    bool m_closed = false;
    bool m_shownOnce = false;
    // Each ID laid out once for the grid's face: a page of a thousand cells
    // is repainted with every vote of a busy question.
    struct Label
    {
        QStaticText text;
        double width = 0;
    };
    QHash<QString, Label> m_labels;
    QFont m_labelFont;
    // ID as IDs are told apart (FoldedKey::folded) -> its first entry in
    // `ids`, for the entries before m_indexedIDs. Unsorted, `ids` only
    // grows at its end; a list changed any other way is indexed afresh.
    QHash<QString, qsizetype> m_idIndex;
    qsizetype m_indexedIDs = 1;
};
