#include "results/frmgrid.h"

#include "voting/votedispatcher.h"
#include "results/eventcanvas.h"
#include "results/resultsfonts.h"
#include "results/resultslayout.h"
#include "session/currentsession.h"
#include "session/foldedkey.h"
#include "session/modgeneralfunctions.h"
#include "session/remotetranslation.h"
#include "support/appinfo.h"
#include "support/gui/graphicsextensions.h"
#include "support/gui/resources.h"
#include "support/gui/windowextensions.h"
#include "support/morestringstuff.h"
#include "support/preferences.h"
#include "support/prefshelpers.h"
#include "support/variantconv.h"
#include "uikit/clickcanvas.h"
#include "uikit/sharedwindow.h"
#include "uikit/stencil.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

using ResultsLayout::whole;

QColor theme(const char *name)
{
    return Resources::ThemeColour(QString(), QString::fromLatin1(name));
}

bool showGridVotes()
{
    return Preferences::PrefsBool(QStringLiteral("ShowGridVotes"), false) && !modGeneralFunctions::state().blnGridVotesHidden;
}

QString upperSetting(const char *key, const char *fallback)
{
    return Preferences::PrefsText(QLatin1String(key), QLatin1String(fallback)).toUpper().trimmed();
}

// The design: legend at 40, canvas at 60 and 162 high, 28 pixels kept below
// the canvas for the page marks.
constexpr int kLegendTop = 40;
constexpr int kCanvasTop = 60;
constexpr int kCanvasHeight = 162;
constexpr int kBottomMargin = 28;
constexpr int kCellWidth = 97;
constexpr int kCellHeight = 16;

// The grid built ahead of its first use (frmGrid::prepare).
struct PreparedGrid
{
    QPointer<frmGrid> window;
};

} // namespace

frmGrid *frmGrid::instance()
{
    if (frmGrid *closing = existing(); closing && closing->m_closed)
        delete closing;
    return SharedWindow<frmGrid>::instance([](auto hold) {
        frmGrid *grid = std::exchange(ProgramState::current().part<PreparedGrid>().window, nullptr).data();
        if (!grid)
            grid = new frmGrid();
        hold(grid);
        grid->open();
    });
}

void frmGrid::prepare()
{
    QPointer<frmGrid> &prepared = ProgramState::current().part<PreparedGrid>().window;
    if (existing() || prepared)
        return;
    prepared = new frmGrid();
    prepared->createNativeWindow();
}

frmGrid *frmGrid::existing()
{
    return SharedWindow<frmGrid>::existing();
}

frmGrid::frmGrid()
{
    setObjectName(QStringLiteral("frmGrid"));
    ResultsLayout::setUpWindow(this, QStringLiteral("Results Grid"), {537, 50}, {537, 250});
    buildControls();
}

void frmGrid::buildControls()
{
    const auto picture = [this](const char *name, const char *icon, const char *buttonClass, int mode) {
        auto *c = new ClickCanvas(QLatin1String(icon), this);
        c->setObjectName(QLatin1String(name));
        c->setButtonClass(QLatin1String(buttonClass));
        c->setMode(mode);
        return c;
    };
    clkHEad = picture("clkHEad", "YourResults", "H1", ClickCanvas::InertMode);
    clkHEad->setGeometry(20, 14, 124, 16);
    clkColors = picture("clkColors", "GridColors", "Label", ClickCanvas::InertMode);
    clkColors->setGeometry(20, kLegendTop, 487, 15);
    // The legend's picture is a stencil of one colour: its five swatches
    // take the cells' colours on top of it.
    connect(clkColors, &ClickCanvas::Paint, this, [this](QPainter *g) {
        const QRect place = Stencil::centredPlace(clkColors->icon().deviceIndependentSize().toSize(), clkColors->size());
        const double unit = place.width() / 300.0; // the picture's own swatch spacing
        for (int k = 0; k < 5; ++k) {
            const QRectF swatch(place.left() + 60 * k * unit, place.top() + unit, 11 * unit, 11 * unit);
            g->fillRect(swatch, colorForVote(QString(QLatin1Char(char('A' + k)))));
            g->setPen(theme("LabelText"));
            g->drawRect(swatch.adjusted(0, 0, -1, -1));
        }
    });

    cvsVotes = new EventCanvas(this);
    cvsVotes->setObjectName(QStringLiteral("cvsVotes"));
    cvsVotes->setGeometry(20, kCanvasTop, 487, kCanvasHeight);
    connect(cvsVotes, &EventCanvas::Paint, this, [this](QPainter *g) {
        // The canvas is placed before its paint; should the setting have
        // changed since, this paint gives way to the one at its new place.
        if (placeLegend()) {
            cvsVotes->update();
            return;
        }
        cvsVotes_Paint(*g);
    });

    clkPrevious = picture("clkPrevious", "Previous", "", ClickCanvas::PushMode);
    clkPrevious->setGeometry(19, 229, 76, 12);
    clkPrevious->setToolTip(QStringLiteral("Previous page"));
    clkNext = picture("clkNext", "Next1", "", ClickCanvas::PushMode);
    clkNext->setGeometry(460, 229, 47, 12);
    clkNext->setToolTip(QStringLiteral("Next page"));
    connect(clkPrevious, &ClickCanvas::Action, this, &frmGrid::clkPrevious_Action);
    connect(clkNext, &ClickCanvas::Action, this, &frmGrid::clkNext_Action);
}

// --- Window events ------------------------------------------------------------------

void frmGrid::Event_Open()
{
    // The canvas opens before the window.
    refreshUI();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    move(available.left() + available.width() - width(), available.top() + available.height() - height());
    placeLegend();
    WindowExtensions::setTopmost(this, true);
    // Whatever opens the grid (a question's clearing, a vote) finds it shown
    // or hidden as "ShowGrid" says, never shown for a moment against it.
    // Hidden, it is made ready to float when the setting later shows it.
    visibleAtOpen = PrefsHelpers::ShowingGrid();
    if (!visibleAtOpen)
        createNativeWindow();
}

void frmGrid::Event_Close()
{
    m_closed = true;
}

void frmGrid::Event_Resized()
{
    // The design's anchors: the legend follows the sides, the canvas every
    // edge, the page marks the bottom (and the next mark the right edge).
    const int w = width();
    const int h = height();
    clkColors->setGeometry(20, kLegendTop, w - 50, 15);
    const int top = cvsVotes->y();
    cvsVotes->setGeometry(20, top, w - 50, qMax(0, h - kBottomMargin - top));
    clkPrevious->move(19, h - 21);
    clkNext->move(w - 77, h - 21);
    placeLegend();
    update();
}

void frmGrid::showEvent(QShowEvent *event)
{
    FadeWindow::showEvent(event);
    // Only a shown window knows its frame: the frame, too, stays on the
    // screen's bottom right.
    if (!m_shownOnce) {
        m_shownOnce = true;
        clampToScreenBounds(this);
    }
}

bool frmGrid::event(QEvent *e)
{
    // Before the window paints, the canvas stands where the setting wants it.
    if (e->type() == QEvent::UpdateRequest)
        placeLegend();
    return FadeWindow::event(e);
}

bool frmGrid::showsReceipts() const
{
    return m_anonymousVotes || !showGridVotes();
}

bool frmGrid::placeLegend()
{
    // The canvas starts under the legend, or in its place while it is
    // hidden, and reaches down to the page marks at every window size. The
    // legend names the answers' colours: it shows exactly while the cells
    // do, never over receipt colours, which are A's and B's.
    const QRect before = cvsVotes->geometry();
    const bool legend = !showsReceipts();
    const int top = legend ? kCanvasTop : kLegendTop;
    cvsVotes->setGeometry(before.left(), top, before.width(), qMax(0, height() - kBottomMargin - top));
    clkColors->setVisible(legend);
    return cvsVotes->geometry() != before;
}

void frmGrid::followShowGrid()
{
    const bool wanted = PrefsHelpers::ShowingGrid();
    if (isVisible() != wanted)
        setVisible(wanted);
}

// --- Votes --------------------------------------------------------------------------

void frmGrid::recordVote(qint32 answer, const QString &id)
{
    recordVote(MoreStringStuff::VoteLabel(answer), id);
}

QString frmGrid::shownID(const QString &id) const
{
    if (!modGeneralFunctions::state().blnPollStart)
        return id;
    QString program = QFileInfo(AppInfo::executableFile()).fileName().toLower();
    program.remove(QStringLiteral(".app")).remove(QStringLiteral(".debug"));
    if (program != Voting::AppExecutableFileName.toLower().trimmed()
        || upperSetting("ACCEPTUNREGISTEREDVOTES", "TRUE") != QLatin1String("FALSE")
        || upperSetting("DISPLAYSTUDENTID", "FALSE") != QLatin1String("TRUE"))
        return id;
    const auto session = Voting::CurrentSession(true);
    if (session->loanRemotes().hasKey(id))
        return VariantConv::toText(session->loanRemotes().value(id));
    return RemoteTranslation::studentForRemote(id).trimmed();
}

void frmGrid::recordVote(const QString &vote, const QString &id)
{
    followShowGrid();
    const QString shown = shownID(id);
    if (shown.isEmpty() && !id.isEmpty())
        return;

    // Who voted what in an anonymous poll is never kept, so no later change
    // of "ShowGridVotes" can bring it to the screen.
    QString kept = vote;
    if (Voting::CurrentSession(true)->arrAnonymousPolling(-1)) {
        m_anonymousVotes = true;
        kept.clear();
    }

    bool hit = false;
    if (!sortIDs) {
        // A class of a thousand remotes voting at the base's full rate would
        // spend half the window thread comparing IDs one by one.
        if (const qsizetype i = findID(shown); i > 0) {
            m_votes[i] = kept;
            ++m_counts[i];
            hit = true;
        }
    } else {
        for (qsizetype i = 1; i < m_ids.size(); ++i) {
            const int order = shown.compare(m_ids.at(i), Qt::CaseInsensitive);
            if (order == 0) {
                m_votes[i] = kept;
                ++m_counts[i];
                hit = true;
                break;
            }
            if (order > 0) {
                m_ids.insert(i, shown);
                m_votes.insert(i, kept);
                m_counts.insert(i, 1);
                hit = true;
                // The entries after it moved.
                m_idIndex.clear();
                m_indexedIDs = 1;
                break;
            }
        }
    }
    if (!hit) {
        m_ids.append(shown);
        m_votes.append(kept);
        m_counts.append(1);
    }
    refreshUI();
}

qsizetype frmGrid::findID(const QString &shown)
{
    const auto indexFrom = [this](qsizetype from) {
        for (qsizetype i = from; i < m_ids.size(); ++i) {
            QString key = FoldedKey::folded(m_ids.at(i));
            if (!m_idIndex.contains(key))
                m_idIndex.insert(std::move(key), i);
        }
        m_indexedIDs = m_ids.size();
    };
    if (m_indexedIDs > m_ids.size()) {
        m_idIndex.clear();
        indexFrom(1);
    } else {
        indexFrom(m_indexedIDs);
    }
    const auto it = m_idIndex.constFind(FoldedKey::folded(shown));
    if (it == m_idIndex.cend())
        return -1;
    if (*it < m_ids.size() && FoldedKey::equal(shown, m_ids.at(*it)))
        return *it;
    // The list was changed in place: index it afresh.
    m_idIndex.clear();
    indexFrom(1);
    const auto again = m_idIndex.constFind(FoldedKey::folded(shown));
    return again == m_idIndex.cend() ? -1 : *again;
}

void frmGrid::clearVotes()
{
    for (QString &v : m_votes)
        v.clear();
    for (qint32 &c : m_counts)
        c = 0;
    m_anonymousVotes = false;
    followShowGrid();
    if (isVisible())
        refreshUI();
}

QColor frmGrid::colorForVote(const QString &vote) const
{
    static const char *const cells[] = {"Grid.1", "Grid.2", "Grid.3", "Grid.4", "Grid.5"};
    const qsizetype code = vote.size() == 1 ? QStringLiteral("ABCDE").indexOf(vote.toUpper()) : -1;
    return theme(code >= 0 ? cells[code] : "WindowBackdrop");
}

// --- Pages ----------------------------------------------------------------------------

void frmGrid::refreshUI()
{
    showPageButtons();
    cvsVotes->update();
}

void frmGrid::showPageButtons()
{
    const qint64 perPage = qint64(m_rows) * m_cols;
    clkPrevious->setVisible(m_page * perPage > 0);
    clkNext->setVisible((m_page + 1) * perPage < voteCount());
}

void frmGrid::showPage(qint32 index)
{
    m_page = qMax(0, index);
    refreshUI();
}

void frmGrid::clkNext_Action()
{
    ++m_page;
    refreshUI();
}

void frmGrid::clkPrevious_Action()
{
    m_page = qMax(0, m_page - 1);
    refreshUI();
}

void frmGrid::cvsVotes_Paint(QPainter &g)
{
    const int w = g.device()->width();
    const int h = g.device()->height();
    const QColor backdrop = theme("WindowBackdrop");
    const QColor border = theme("ControlBorder");
    const QColor labelColour = theme("LabelText");
    g.fillRect(QRect(0, 0, w, h), backdrop);
    g.setPen(border);
    g.drawRect(0, 0, w - 1, h - 1);
    g.setFont(ResultsFonts::font(QStringLiteral("Tebuchet MS"), 12, true));

    const qint32 rowsBefore = m_rows;
    const qint32 colsBefore = m_cols;
    m_rows = h / kCellHeight;
    m_cols = w / kCellWidth;
    if (m_rows != rowsBefore || m_cols != colsBefore) {
        // The page buttons go by the page's size: a page that grew or shrank
        // with the canvas sets them anew, once this paint is done.
        QMetaObject::invokeMethod(this, &frmGrid::showPageButtons, Qt::QueuedConnection);
    }
    if (m_rows <= 0 || m_cols <= 0)
        return;
    const double cw = double(w) / m_cols;
    const double ch = double(h) / m_rows;
    const QFontMetricsF fm(g.font(), g.device());
    const double textOffset = ch / 2 - fm.height() / 2 + fm.ascent();
    const bool receipts = showsReceipts();
    QColor cellColours[6];
    for (int k = 0; k < 5; ++k)
        cellColours[k] = colorForVote(QString(QLatin1Char(char('A' + k))));
    cellColours[5] = backdrop;

    if (g.font() != m_labelFont) {
        m_labels.clear();
        m_labelFont = g.font();
    }
    QColor pen = border;
    const auto setPen = [&](const QColor &c) {
        if (pen != c) {
            g.setPen(c);
            pen = c;
        }
    };

    qint64 n = qint64(m_page) * m_rows * m_cols + 1;
    double y = 0;
    for (int r = 0; r < m_rows; ++r) {
        double x = 0;
        for (int c = 0; c < m_cols; ++c) {
            const QString id = n <= voteCount() ? m_ids.at(n) : QString();
            if (!id.isEmpty()) {
                QString vote = m_votes.at(n);
                if (receipts)
                    vote = m_counts.at(n) == 0 ? QString() : m_counts.at(n) % 2 ? QStringLiteral("A") : QStringLiteral("B");
                const qsizetype code = vote.size() == 1 ? QStringLiteral("ABCDE").indexOf(vote.toUpper()) : -1;
                g.fillRect(QRect(whole(x + 1), whole(y + 1), whole(cw - 1), whole(ch - 1)),
                           cellColours[code >= 0 ? code : 5]);
                auto label = m_labels.find(id);
                if (label == m_labels.end()) {
                    QStaticText text(id);
                    text.setTextFormat(Qt::PlainText);
                    text.prepare(QTransform(), g.font());
                    label = m_labels.insert(id, {text, fm.horizontalAdvance(id)});
                }
                setPen(labelColour);
                // The text's box stands an ascent above its baseline.
                g.drawStaticText(QPointF(GraphicsExtensions::centredLeft(label->width, whole(x + cw / 2)),
                                         whole(y + textOffset) - fm.ascent()),
                                 label->text);
            }
            // The column lines run the canvas's full height: the first row
            // draws them for all.
            if (r == 0) {
                setPen(border);
                g.drawLine(whole(x), 0, whole(x), h);
            }
            x += cw;
            ++n;
        }
        setPen(border);
        g.drawLine(0, whole(y), w, whole(y));
        y += ch;
    }
}
