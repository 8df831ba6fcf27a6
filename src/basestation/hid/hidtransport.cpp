/*
 * Talks to the base station over hidapi. The USB IDs come from the TALLIX_BASE_USB_ID environment
 * variable, or else from the BaseUSBID preference, as vendor:product pairs. HidDeviceManager opens
 * the first matching device, at most once per rescan interval, and keeps it as a shared
 * HidTransport until that transport vanishes. HidTransport adds the report ID on writes and marks
 * itself vanished on its first read or write error. It buffers the reports drained by
 * reportsWaiting() so that waitForReport() returns them oldest first before it reads the device
 * again. When nothing opens, the manager keeps a reason worded for the user.
 */
#include "basestation/hid/hidtransport.h"

#include "basestation/baseclock.h"

#include "support/logfileutils.h"
#include "support/preferences.h"

#include <hidapi.h>

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace HidBase {

QList<UsbId> parseUsbIds(const QString &text)
{
    QList<UsbId> ids;
    // Entries are comma-separated hex pairs: "1234:00ab, junk, 1:2:3" yields only 0x1234:0x00ab,
    // since the malformed entries are dropped without a log line.
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.trimmed().split(QLatin1Char(':'));
        if (parts.size() != 2)
            continue;
        bool okVendor = false;
        bool okProduct = false;
        const uint vendor = parts[0].trimmed().toUInt(&okVendor, 16);
        const uint product = parts[1].trimmed().toUInt(&okProduct, 16);
        // Parse failures, values above 0xFFFF and vendor 0 are all dropped here without a log
        // line.
        if (!okVendor || !okProduct || vendor > 0xFFFF || product > 0xFFFF || vendor == 0)
            continue;
        // hidapi reads product 0 as "any product": every device of that maker
        // would be sent base commands.
        if (product == 0) {
            LogFileUtils::LogAction(QStringLiteral("USB ID %1 left out: product 0 would match every device of vendor %2; "
                                                   "give the base station's own product ID")
                                        .arg(entry.trimmed(), QStringLiteral("%1").arg(vendor, 4, 16, QLatin1Char('0'))));
            continue;
        }
        ids.append(UsbId{quint16(vendor), quint16(product)});
    }
    return ids;
}

QList<UsbId> configuredUsbIds()
{
    const QByteArray env = qgetenv("TALLIX_BASE_USB_ID");
    // A non-blank environment variable replaces the preference entirely, even when none of its
    // entries parse.
    if (!env.trimmed().isEmpty())
        return parseUsbIds(QString::fromLocal8Bit(env));
    return parseUsbIds(Preferences::PrefsText(QStringLiteral("BaseUSBID"), QString()));
}

namespace {

QString fromWide(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

class RealHidDevice : public HidDevice
{
public:
    explicit RealHidDevice(hid_device *dev)
        : m_dev(dev)
    {
    }
    // Owns the hidapi handle and closes it on destruction.
    ~RealHidDevice() override { hid_close(m_dev); }
    int write(const quint8 *data, size_t length) override { return hid_write(m_dev, data, length); }
    int readTimeout(quint8 *data, size_t length, int milliseconds) override
    {
        return hid_read_timeout(m_dev, data, length, milliseconds);
    }
    QString error() override { return fromWide(hid_error(m_dev)); }

private:
    hid_device *m_dev;
};

class RealHidApi : public HidApi
{
public:
    // Remembers whether hid_init succeeded; when it failed, enumerate and open return nothing and
    // hid_exit is skipped.
    RealHidApi() { m_ok = hid_init() == 0; }
    ~RealHidApi() override
    {
        if (m_ok)
            hid_exit();
    }
    QList<QByteArray> enumerate(quint16 vendor, quint16 product) override
    {
        QList<QByteArray> paths;
        if (!m_ok)
            return paths;
        hid_device_info *list = hid_enumerate(vendor, product);
        for (hid_device_info *d = list; d; d = d->next)
            paths.append(QByteArray(d->path));
        hid_free_enumeration(list);
        return paths;
    }
    std::unique_ptr<HidDevice> open(const QByteArray &path) override
    {
        if (!m_ok)
            return nullptr;
        // errno is cleared first, so a value left by an earlier call is not taken as this open's
        // cause.
        errno = 0;
        hid_device *dev = hid_open_path(path.constData());
        // Kept for openError(), which uses it only when hidapi gives no text.
        m_openErrno = dev ? 0 : errno;
        return dev ? std::make_unique<RealHidDevice>(dev) : nullptr;
    }
    QString openError() override
    {
        if (!m_ok)
            return QStringLiteral("hidapi could not start");
        const QString said = fromWide(hid_error(nullptr));
        // Older hidapi versions keep no error text of an open: the system's
        // own word for it, then.
        if (said.isEmpty() && m_openErrno != 0)
            return QString::fromLocal8Bit(std::strerror(m_openErrno));
        return said;
    }

private:
    bool m_ok = false;
    int m_openErrno = 0;
};

} // namespace

std::shared_ptr<HidApi> realHidApi()
{
    // One hidapi instance, created on first use and shared by every caller for the rest of the
    // process.
    static std::shared_ptr<HidApi> api = std::make_shared<RealHidApi>();
    return api;
}

HidTransport::HidTransport(std::unique_ptr<HidDevice> device, QString name)
    : m_device(std::move(device))
    , m_name(std::move(name))
{
}

void HidTransport::lose(const QString &what)
{
    // Only the first failure is logged, together with the device's error text read at that moment.
    if (m_vanished)
        return;
    m_vanished = true;
    const QString reason = m_device->error();
    LogFileUtils::LogAction(QStringLiteral("Base station %1 failed, device gone: %2")
                                .arg(what, reason.isEmpty() ? QStringLiteral("no reason given") : reason));
}

bool HidTransport::sendReport(const BaseStation::Block &block)
{
    // A vanished transport refuses writes without touching the device.
    if (m_vanished)
        return false;
    // hid_write wants the report ID first; the base uses unnumbered reports (ID 0).
    std::array<quint8, BaseStation::BlockSize + 1> report{};
    // Byte 0 stays zero as the report ID, so a 64-byte block is written as 65 bytes.
    std::copy(block.begin(), block.end(), report.begin() + 1);
    const int written = m_device->write(report.data(), report.size());
    // A negative result marks the device lost; a short write only returns false and leaves the
    // device in use.
    if (written < 0) {
        lose(QStringLiteral("write"));
        return false;
    }
    return written == int(report.size());
}

int HidTransport::readOne(int timeoutMs, BaseStation::Block &out)
{
    std::array<quint8, BaseStation::BlockSize> buffer{};
    // A negative timeout is clamped to 0, a read that returns at once instead of one that blocks;
    // the method returns -1 when the device is lost, 0 when nothing came and 1 when out holds a
    // report.
    const int n = m_device->readTimeout(buffer.data(), buffer.size(), std::max(0, timeoutMs));
    if (n < 0) {
        lose(QStringLiteral("read"));
        return -1;
    }
    if (n == 0)
        return 0;
    out = buffer; // a short report is padded with zeros
    return 1;
}

BaseStation::OptionalBlock HidTransport::waitForReport(int timeoutMs)
{
    // Buffered reports are handed out first, oldest first, even after the device has vanished.
    if (!m_queue.empty()) {
        const BaseStation::Block b = m_queue.front();
        m_queue.pop_front();
        return b;
    }
    if (m_vanished)
        return std::nullopt;
    BaseStation::Block b{};
    if (readOne(timeoutMs, b) == 1)
        return b;
    return std::nullopt;
}

int HidTransport::reportsWaiting()
{
    BaseStation::Block b{};
    // Drains every report already available without waiting, and stops at the first empty read or
    // failure.
    while (!m_vanished && readOne(0, b) == 1) {
        m_queue.push_back(b);
        // Keeps at most MaxQueued reports; each overflow drops the oldest one and logs it.
        if (int(m_queue.size()) > MaxQueued) {
            m_queue.pop_front();
            LogFileUtils::LogAction(QStringLiteral("Base station queue full: oldest report dropped"));
        }
    }
    return int(m_queue.size());
}

HidDeviceManager::HidDeviceManager(std::shared_ptr<HidApi> api, QList<UsbId> ids, int rescanIntervalMs)
    : m_api(std::move(api))
    , m_ids(std::move(ids))
    , m_rescanIntervalUs(qint64(rescanIntervalMs) * 1000)
{
}

void HidDeviceManager::note(const QString &text)
{
    // The look-up runs every 20 ms while no base is there: say each thing once.
    if (text == m_lastNote)
        return;
    m_lastNote = text;
    LogFileUtils::LogAction(text);
}

void HidDeviceManager::rescan()
{
    const qint64 now = BaseStation::nowMicroseconds();
    // A call within the interval after a scan returns at once, so the previous scan's reason is
    // kept.
    if (m_scanned && now - m_lastScan < m_rescanIntervalUs)
        return;
    m_scanned = true;
    m_lastScan = now;

    m_whyNone.clear();
    if (m_ids.isEmpty()) {
        note(QStringLiteral("No USB ID set for the base station (setting \"BaseUSBID\" or TALLIX_BASE_USB_ID)"));
        m_whyNone = noIdsReason();
        return;
    }
    QString openFailure;
    for (const UsbId &id : std::as_const(m_ids)) {
        ++m_enumerations;
        for (const QByteArray &path : m_api->enumerate(id.vendor, id.product)) {
            // The first path that opens is used, and no further paths or IDs are tried.
            if (auto dev = m_api->open(path)) {
                m_current = std::make_shared<HidTransport>(std::move(dev), QString::fromLocal8Bit(path));
                note(QStringLiteral("Base station opened at ") + QString::fromLocal8Bit(path));
                return;
            }
            const QString error = m_api->openError();
            note(QStringLiteral("Cannot open base station at %1: %2").arg(QString::fromLocal8Bit(path), error));
            // The first device that would not open says why.
            if (openFailure.isEmpty())
                openFailure = openFailureReason(QString::fromLocal8Bit(path), error);
        }
    }
    // The first open failure, when there is one, is given as the reason rather than the plain
    // not-found message.
    m_whyNone = openFailure.isEmpty() ? notFoundReason(m_ids) : openFailure;
}

QString HidDeviceManager::noIdsReason()
{
    return QStringLiteral("No USB ID is set for the base station: give the base's vendor and product IDs (lsusb "
                          "shows them) as vvvv:pppp in the setting \"BaseUSBID\" or in the environment variable "
                          "TALLIX_BASE_USB_ID.\n\n")
           + simulateHint();
}

QString HidDeviceManager::notFoundReason(const QList<UsbId> &ids)
{
    QStringList shown;
    for (const UsbId &id : ids)
        shown << QStringLiteral("%1:%2").arg(id.vendor, 4, 16, QLatin1Char('0')).arg(id.product, 4, 16, QLatin1Char('0'));
    return QStringLiteral("No base station with the USB ID %1 is plugged in.\n\n").arg(shown.join(QStringLiteral(", ")))
           + simulateHint();
}

QString HidDeviceManager::openFailureReason(const QString &path, const QString &error)
{
    // Matches either the system's strerror text or the fixed English words, ignoring case.
    const auto says = [&error](int code, const char *words) {
        return error.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive)
               || error.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // Permission errors get the udev advice and the simulate hint; a busy device gets neither
    // hint, and any other error gets only the raw text.
    if (says(EACCES, "Permission denied") || says(EPERM, "Operation not permitted")) {
        return QStringLiteral("Tallix may not open the base station at %1 (%2).\n\n"
                              "A udev rule gives you access to it: see \"Connecting a real base station\" in "
                              "Tallix's README (/etc/udev/rules.d/70-tallix-base.rules), then plug the base in "
                              "again.\n\n")
                   .arg(path, error)
               + simulateHint();
    }
    if (says(EBUSY, "Device or resource busy")) {
        return QStringLiteral("The base station at %1 is in use by another program (%2): close that program "
                              "and start Tallix again.")
            .arg(path, error);
    }
    return QStringLiteral("The base station at %1 cannot be opened: %2").arg(path, error);
}

QString HidDeviceManager::simulateHint()
{
    return QStringLiteral("To try Tallix without the base, start it with --simulate.");
}

QString HidDeviceManager::whyNone()
{
    // Empty whenever a transport is held, even one that has vanished.
    return m_current ? QString() : m_whyNone;
}

int HidDeviceManager::deviceCount()
{
    // A vanished transport is dropped and a rescan is tried; inside the rescan interval that scan
    // is skipped, so the count stays 0 until the next allowed scan.
    if (m_current && !m_current->vanished())
        return 1;
    m_current.reset();
    rescan();
    return m_current ? 1 : 0;
}

std::shared_ptr<BaseStation::Transport> HidDeviceManager::device(int index)
{
    // Only index 0 exists; a missing or vanished transport gives nullptr without a rescan.
    if (index != 0 || !m_current || m_current->vanished())
        return nullptr;
    return m_current;
}

} // namespace HidBase
