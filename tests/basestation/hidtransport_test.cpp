// The hidapi backend against a fake of the hidapi calls it uses.
#include "basestation/baseconnection.h"
#include "basestation/hid/hidtransport.h"
#include "basestation/protocol.h"
#include "linkfixture.h"

#include "support/logfileutils.h"
#include "support/preferences.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace HidBase;

namespace {

// One fake USB device: the reports the kernel holds for us, what we wrote,
// and whether it has been pulled out.
struct FakeDevice
{
    // Reports the device would hand over, read front first. Each one may be shorter than the read
    // buffer.
    std::deque<QByteArray> input;
    QList<QByteArray> written;
    QList<int> readTimeouts;
    bool gone = false;
    bool echo = false; // answers every write with the report written
};

// Works through a shared FakeDevice, so the test keeps its handle to the state after the manager
// owns the device object.
class FakeHidDevice : public HidDevice
{
public:
    explicit FakeHidDevice(std::shared_ptr<FakeDevice> d)
        : m_d(std::move(d))
    {
    }
    int write(const quint8 *data, size_t length) override
    {
        // A pulled-out device fails the write and records nothing, which is what the "not written
        // to again" check counts on.
        if (m_d->gone)
            return -1;
        m_d->written.append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(length)));
        // The written buffer begins with the report-ID byte (00 in the checks below). The echo
        // drops that byte, so the queued input looks like a report from the base.
        if (m_d->echo)
            m_d->input.push_back(QByteArray(reinterpret_cast<const char *>(data) + 1, qsizetype(length) - 1));
        return int(length);
    }
    int readTimeout(quint8 *data, size_t length, int milliseconds) override
    {
        // Every timeout asked is recorded, even on a gone device, so tests can check which waits
        // were made.
        m_d->readTimeouts.append(milliseconds);
        if (m_d->gone)
            return -1;
        // Zero means nothing arrived within the timeout. A longer report is cut to the buffer's
        // length, and a shorter one returns fewer bytes, leaving the padding to the transport.
        if (m_d->input.empty())
            return 0;
        const QByteArray r = m_d->input.front();
        m_d->input.pop_front();
        const size_t n = std::min(length, size_t(r.size()));
        std::copy_n(r.constData(), n, reinterpret_cast<char *>(data));
        return int(n);
    }
    // This text appears in the logged failures checked below, but only once the device is gone.
    QString error() override { return m_d->gone ? QStringLiteral("No such device") : QString(); }

private:
    std::shared_ptr<FakeDevice> m_d;
};

class FakeHidApi : public HidApi
{
public:
    QList<QByteArray> enumerate(quint16 vendor, quint16 product) override
    {
        // The vendor and product asked are recorded but not used for matching: every present
        // device that is not gone is listed.
        ++enumerations;
        asked.append(UsbId{vendor, product});
        QList<QByteArray> out;
        for (auto it = present.cbegin(); it != present.cend(); ++it)
            if (!it.value()->gone)
                out.append(it.key());
        return out;
    }
    std::unique_ptr<HidDevice> open(const QByteArray &path) override
    {
        // A successful open shares the FakeDevice, so the test's handle sees whatever the
        // transport writes and reads.
        if (refuseOpen || !present.contains(path))
            return nullptr;
        return std::make_unique<FakeHidDevice>(present.value(path));
    }
    QString openError() override { return openErrorText; }

    std::shared_ptr<FakeDevice> plug(const QByteArray &path)
    {
        // Plugging at a path that is already present replaces its device with a fresh one.
        auto d = std::make_shared<FakeDevice>();
        present.insert(path, d);
        return d;
    }

    QMap<QByteArray, std::shared_ptr<FakeDevice>> present;
    QList<UsbId> asked;
    int enumerations = 0;
    bool refuseOpen = false;
    QString openErrorText = QStringLiteral("Permission denied");
};

// This ID shows up in lower case ("1234:abcd") in the explanation tested by whyNone.
const QList<UsbId> kIds{UsbId{0x1234, 0xABCD}};

QByteArray reportOf(std::initializer_list<int> bytes)
{
    // A full 64-byte input report with the given leading bytes; the rest are zero.
    QByteArray r(64, '\0');
    int i = 0;
    for (int b : bytes)
        r[i++] = char(b);
    return r;
}

} // namespace

class HidTransportTest : public LinkTest
{
protected:
    std::shared_ptr<FakeHidApi> m_api = std::make_shared<FakeHidApi>();
};

TEST_F(HidTransportTest, WritesCarryTheReportIdAndReadsGiveBlocks)
{
    auto dev = m_api->plug("/dev/hidraw3");
    HidDeviceManager manager(m_api, kIds);
    ASSERT_EQ(manager.deviceCount(), 1);
    auto t = manager.device(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), QStringLiteral("/dev/hidraw3"));
    EXPECT_EQ(m_api->asked, kIds);

    ASSERT_TRUE(t->sendReport(BaseProtocol::voteRequestCommand(9)));
    ASSERT_EQ(dev->written.size(), 1);
    // 65 bytes: the report-ID byte 00 followed by the 64-byte block, whose leading bytes 01 17 01
    // 09 04 come from the vote request for 9.
    EXPECT_EQ(dev->written[0].size(), 65);
    EXPECT_EQ(dev->written[0].left(6), QByteArray::fromHex("000117010904"));

    // With nothing queued, the wait gives no block and passes its timeout straight to the read.
    EXPECT_FALSE(t->waitForReport(10).has_value());
    EXPECT_EQ(dev->readTimeouts.last(), 10);
    dev->input.push_back(QByteArray::fromHex("021700")); // a short report is padded
    const auto b = t->waitForReport(1000);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(hexOf(*b), "02 17");
}

TEST_F(HidTransportTest, MessagesWaitingQueuesWhatTheKernelHolds)
{
    auto dev = m_api->plug("/dev/hidraw0");
    HidDeviceManager manager(m_api, kIds);
    manager.deviceCount();
    auto t = manager.device(0);
    for (int i = 0; i < 3; ++i)
        dev->input.push_back(reportOf({0x02, 0x18, 0, 0, i}));
    // Counting drains every report the kernel holds into the transport's own queue, so the count
    // is 3 while the fake's input is empty.
    EXPECT_EQ(t->reportsWaiting(), 3);
    EXPECT_TRUE(dev->input.empty());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto b = t->waitForReport(10);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ((*b)[4], i) << "arrival order kept";
        EXPECT_EQ(t->reportsWaiting(), 2 - i);
    }
    // Only non-waiting reads were made for the queue.
    for (int ms : std::as_const(dev->readTimeouts))
        EXPECT_EQ(ms, 0);
}

TEST_F(HidTransportTest, VanishedDeviceIsNoticedFromFailedIoAndFoundAgainAsANewDevice)
{
    auto dev = m_api->plug("/dev/hidraw0");
    auto manager = std::make_shared<HidDeviceManager>(m_api, kIds);
    // The manager must be registered before the link is built, since the link takes it on
    // construction.
    const Seam<BaseStation::DeviceManager>::Scoped installed(manager.get());
    BaseStation::Link testLink; // takes the manager registered now
    TdxMgrWrapper &link = ZizozevExtensions::DeviceManager();
    ASSERT_EQ(link.deviceCount(), 1);
    const TdxPtr first = link.device(0);

    // While the device works the list is not asked again.
    for (int i = 0; i < 50; ++i)
        link.deviceCount();
    // While the device keeps working, the cached device answers the count, so 50 calls make no new
    // enumeration.
    EXPECT_EQ(m_api->enumerations, 1);

    dev->gone = true;
    m_api->present.remove("/dev/hidraw0");
    // The failed write marks the device gone and logs once. Later sends and waits fail without
    // touching the device.
    EXPECT_FALSE(first->sendMessage(BaseProtocol::statusCommand()));
    EXPECT_EQ(actions().last(), QStringLiteral("Base station write failed, device gone: No such device"));
    const int writes = int(dev->written.size());
    EXPECT_FALSE(first->sendMessage(BaseProtocol::statusCommand()));
    EXPECT_FALSE(first->waitForMessage(10).has_value());
    EXPECT_EQ(dev->written.size(), writes) << "a gone device is not written to again";

    // The gone device is dropped at once, before any new scan.
    EXPECT_EQ(link.deviceCount(), 0);
    EXPECT_EQ(link.device(0), nullptr);

    // Plugged in again: found on the next scan, as a new device object.
    m_api->plug("/dev/hidraw1");
    EXPECT_EQ(link.deviceCount(), 0) << "no second scan within the interval";
    // A new scan needs the interval to pass on the virtual clock, here one second.
    m_clock.advance(1'000'000);
    ASSERT_EQ(link.deviceCount(), 1);
    const TdxPtr second = link.device(0);
    // A fresh device object lets the link tell a re-plugged base apart, and asking again returns
    // that same object.
    EXPECT_NE(second, first);
    EXPECT_EQ(link.device(0), second);
}

TEST_F(HidTransportTest, ReadFailureMarksTheDeviceGone)
{
    auto dev = m_api->plug("/dev/hidraw0");
    HidDeviceManager manager(m_api, kIds);
    manager.deviceCount();
    auto t = manager.device(0);
    dev->gone = true;
    // Both the count and the wait fail on the gone device, yet only one "failed" line is logged.
    EXPECT_EQ(t->reportsWaiting(), 0);
    EXPECT_FALSE(t->waitForReport(1000).has_value());
    EXPECT_EQ(actions().filter(QStringLiteral("failed")),
              QStringList{QStringLiteral("Base station read failed, device gone: No such device")})
        << "said once";
    EXPECT_EQ(manager.device(0), nullptr);
}

TEST_F(HidTransportTest, NothingConfiguredOrNothingOpenable)
{
    {
        // With no ID configured, nothing is enumerated, even after the interval, and the missing
        // ID is logged once over both counts.
        HidDeviceManager manager(m_api, {});
        m_api->plug("/dev/hidraw0");
        EXPECT_EQ(manager.deviceCount(), 0);
        m_clock.advance(2'000'000);
        EXPECT_EQ(manager.deviceCount(), 0);
        EXPECT_EQ(m_api->enumerations, 0);
        EXPECT_EQ(actions(), QStringList{QStringLiteral(
                                 "No USB ID set for the base station (setting \"BaseUSBID\" or TALLIX_BASE_USB_ID)")})
            << "said once";
    }
    // Moving the baseline leaves only the second manager's log lines in actions().
    m_firstAction = LogFileUtils::actionCount();
    m_api->refuseOpen = true;
    HidDeviceManager manager(m_api, kIds);
    EXPECT_EQ(manager.deviceCount(), 0);
    EXPECT_EQ(actions(), QStringList{QStringLiteral("Cannot open base station at /dev/hidraw0: Permission denied")});
}

TEST_F(HidTransportTest, WhyNoBaseSaysWhatIsMissingAndWhatToDo)
{
    struct Case
    {
        const char *name;
        QList<UsbId> ids;
        bool plugged;
        // A non-empty openError makes open fail and become the text that openError() returns.
        QString openError; // empty: the device opens
        QStringList said;  // parts of the reason; none: no reason
    };
    const QString simulate = QStringLiteral("--simulate");
    const QString hidapiWords =
        QStringLiteral("Failed to open a device with path '/dev/hidraw0': Permission denied");
    const QList<Case> cases{
        {"no USB ID", {}, true, {}, {QStringLiteral("No USB ID"), QStringLiteral("BaseUSBID"),
                                     QStringLiteral("TALLIX_BASE_USB_ID"), simulate}},
        {"none plugged in", kIds, false, {}, {QStringLiteral("1234:abcd"), QStringLiteral("plugged in"), simulate}},
        {"no access", kIds, true, hidapiWords,
         {QStringLiteral("/dev/hidraw0"), QStringLiteral("Permission denied"), QStringLiteral("udev rule"),
          QStringLiteral("README"), QStringLiteral("70-tallix-base.rules"), simulate}},
        {"in use", kIds, true, QStringLiteral("Device or resource busy"),
         {QStringLiteral("/dev/hidraw0"), QStringLiteral("in use by another program")}},
        {"another failure", kIds, true, QStringLiteral("Input/output error"),
         {QStringLiteral("/dev/hidraw0 cannot be opened: Input/output error")}},
        {"found", kIds, true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto api = std::make_shared<FakeHidApi>();
        if (c.plugged)
            api->plug("/dev/hidraw0");
        api->refuseOpen = !c.openError.isEmpty();
        api->openErrorText = c.openError;
        HidDeviceManager manager(api, c.ids);
        // A device counts only in the "found" case, the one with nothing to explain.
        EXPECT_EQ(manager.deviceCount(), c.said.isEmpty() ? 1 : 0);
        const QString why = manager.whyNone();
        EXPECT_EQ(why.isEmpty(), c.said.isEmpty()) << why.toStdString();
        for (const QString &part : c.said)
            EXPECT_TRUE(why.contains(part)) << why.toStdString() << " lacks " << part.toStdString();
        // Only a problem of access is pointed to the udev rule.
        EXPECT_EQ(why.contains(QStringLiteral("udev")), QString(c.name) == QLatin1String("no access"));
    }
}

TEST_F(HidTransportTest, TheLinkPassesTheReasonToTheWindowSide)
{
    m_api->plug("/dev/hidraw0");
    m_api->refuseOpen = true;
    HidDeviceManager manager(m_api, kIds);
    const Seam<BaseStation::DeviceManager>::Scoped installed(&manager);
    // The link takes the manager's reason as it stands, and the window side reads it through
    // BaseConnection.
    BaseStation::Link testLink; // takes the manager registered now
    EXPECT_EQ(ZizozevExtensions::ZizozevBase(false), nullptr);
    EXPECT_TRUE(BaseConnection::whyNotConnected().contains(QStringLiteral("udev rule")));
    // Once the base opens, there is nothing to explain.
    m_api->refuseOpen = false;
    // Two seconds past the scan interval, the now-openable device is found and the reason clears.
    m_clock.advance(2'000'000);
    EXPECT_NE(ZizozevExtensions::ZizozevBase(false), nullptr);
    EXPECT_TRUE(BaseConnection::whyNotConnected().isEmpty());
}

TEST_F(HidTransportTest, TheLinkRunsOverHid)
{
    auto dev = m_api->plug("/dev/hidraw0");
    // The echo returns each command, so SentMessage with confirmation finds its echo and logs
    // nothing.
    dev->echo = true;
    HidDeviceManager manager(m_api, kIds);
    const Seam<BaseStation::DeviceManager>::Scoped installed(&manager);
    BaseStation::Link testLink; // takes the manager registered now
    const TdxPtr base = ZizozevExtensions::ZizozevBase(true);
    ASSERT_NE(base, nullptr);
    m_firstAction = LogFileUtils::actionCount();
    EXPECT_TRUE(ZizozevExtensions::SentMessage(base, BaseProtocol::clearVotesCommand(), true));
    EXPECT_TRUE(actions().isEmpty()) << "the echo confirmed the command";
    // After the report ID come the clear-votes bytes 01 17 03, the same block the command test
    // expects.
    EXPECT_EQ(dev->written.last().left(4), QByteArray::fromHex("00011703"));
}

TEST(HidUsbIds, ParsedFromTheSettingOrTheEnvironment)
{
    const struct
    {
        const char *text;
        QList<UsbId> ids;
    } cases[] = {
        {"1234:abcd", {UsbId{0x1234, 0xABCD}}},
        {" 1234:ABCD , 0f0f:0001", {UsbId{0x1234, 0xABCD}, UsbId{0x0F0F, 0x0001}}},
        {"1234", {}},
        {"xyz:0001,12345:1", {}},
        {"", {}},
        // Product 0 is "any product" to hidapi: left out, the others kept.
        {"1234:0000", {}},
        {"1234:0, 1234:abcd", {UsbId{0x1234, 0xABCD}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseUsbIds(QString::fromLatin1(c.text)), c.ids);
    }

    // Both product-0 entries ("1234:0000" and "1234:0") were refused with a logged line, and the
    // first is checked word for word.
    const QStringList refused = LogFileUtils::RecentActions(QStringLiteral("\n")).split(QLatin1Char('\n')).filter(
        QStringLiteral("product 0"));
    ASSERT_EQ(refused.size(), 2);
    EXPECT_TRUE(refused.first().endsWith(
        QStringLiteral("USB ID 1234:0000 left out: product 0 would match every device of vendor 1234; give the base "
                       "station's own product ID")));

    TestEnv::resetSettings();
    Preferences::PrefsSetValue(QStringLiteral("BaseUSBID"), QStringLiteral("1111:2222"));
    qunsetenv("TALLIX_BASE_USB_ID");
    // With the variable unset, the setting is used; once the variable is set, it wins over the
    // setting.
    EXPECT_EQ(configuredUsbIds(), (QList<UsbId>{UsbId{0x1111, 0x2222}}));
    qputenv("TALLIX_BASE_USB_ID", "3333:4444");
    EXPECT_EQ(configuredUsbIds(), (QList<UsbId>{UsbId{0x3333, 0x4444}}));
    qunsetenv("TALLIX_BASE_USB_ID");
}
