/*
 * Sets up and tears down each link test, and turns the base's traffic and the action log into text
 * that tests can compare. SetUp roots the program's folder in the test's temporary directory, then
 * makes the test's own link, installs the simulated base and the alert script, and notes the
 * action count. connectBase, sent and actions all measure from that noted count or from the
 * simulator's cleared inbox, so each test sees only its own traffic and log lines.
 */
#include "linkfixture.h"

#include "basestation/protocol.h"
#include "voting/votedispatcher.h"
#include "session/appstate.h"
#include "session/currentsession.h"
#include "session/modgeneralfunctions.h"
#include "support/logfileutils.h"
#include "support/appinfo.h"

#include <QRegularExpression>

#include <map>

void LinkTest::SetUp()
{
    TempDirTest::SetUp();
    AppInfo::setRootFolder(dirPath());
    m_link = std::make_unique<BaseStation::Link>();
    m_sim = std::make_unique<BaseSim::SimulatedBase>();
    m_sim->install();
    m_presenter = std::make_unique<AlertScript>();
    m_firstAction = LogFileUtils::actionCount();
}

void LinkTest::TearDown()
{
    // The link goes first, then the presenter, then the simulated base last, the reverse of the
    // order SetUp made them in.
    m_link.reset();
    m_presenter.reset();
    m_sim.reset();
}

TdxPtr LinkTest::connectBase()
{
    // The first look-up also sends the base's start-up commands and logs lines; clearing both here
    // keeps them out of sent() and actions().
    TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    m_sim->clearReceived();
    m_firstAction = LogFileUtils::actionCount();
    return base;
}

std::string hexOf(const BaseStation::Block &block)
{
    // Trailing zero bytes are trimmed, but byte 0 is always kept, so an all-zero block prints
    // "00". For example, blockOf({0x01, 0x17, 0x03}) prints "01 17 03".
    int last = BaseStation::BlockSize - 1;
    while (last > 0 && block[size_t(last)] == 0)
        --last;
    std::string out;
    for (int i = 0; i <= last; ++i) {
        if (i)
            out += ' ';
        out += QStringLiteral("%1").arg(block[size_t(i)], 2, 16, QLatin1Char('0')).toUpper().toStdString();
    }
    return out;
}

std::vector<std::string> LinkTest::sent() const
{
    std::vector<std::string> out;
    for (const auto &r : m_sim->received())
        out.push_back(hexOf(r.block));
    return out;
}

QStringList LinkTest::actions() const
{
    // The ring shows the newest entries first once it wraps: order by number.
    static const QRegularExpression entry(QStringLiteral("^(\\d{5,}) (.*)$"));
    std::map<qint64, QString> byNumber;
    for (const QString &line : LogFileUtils::RecentActions(QStringLiteral("\n")).split(QLatin1Char('\n'))) {
        const auto m = entry.match(line);
        // Only lines with a number above the noted count are kept. The pattern needs at least five
        // digits, so shorter-numbered or unnumbered lines are skipped.
        if (m.hasMatch() && m.captured(1).toLongLong() > m_firstAction)
            byNumber[m.captured(1).toLongLong()] = m.captured(2);
    }
    QStringList out;
    for (const auto &[n, text] : byNumber)
        out << text;
    return out;
}

BaseStation::Block blockOf(std::initializer_list<int> bytes)
{
    BaseStation::Block b{};
    size_t i = 0;
    for (int v : bytes)
        b[i++] = quint8(v);
    return b;
}

BaseStation::Block voteBlock(int more, int number, int next, std::initializer_list<std::array<int, 2>> votes)
{
    BaseProtocol::VoteBlock block;
    // Only a value of exactly 1 sets the flag. Votes fill the slots in the order given, and count
    // ends at the number of pairs.
    block.more = more == 1;
    block.number = number;
    block.next = next;
    for (const auto &[answer, remote] : votes)
        block.votes[size_t(block.count++)] = BaseProtocol::Vote{answer, remote};
    return BaseProtocol::voteBlockReply(block);
}
