// The real USB base station over hidapi (hidraw). The base's vendor and
// product IDs come from the setting "BaseUSBID" or the environment variable
// TALLIX_BASE_USB_ID ("vvvv:pppp", hexadecimal, several separated by commas).
// The few hidapi calls used sit behind HidApi so tests can replace them.
// Only the link's thread calls into this backend: a read waits at most the
// time it is given (10 or 1000 ms; 0 for "messages waiting"), a write at most
// the kernel's USB timeout, and the window thread never waits on either.
#pragma once

#include "basestation/transport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>
#include <memory>

namespace HidBase {

struct UsbId
{
    quint16 vendor = 0;
    quint16 product = 0;
    bool operator==(const UsbId &) const = default;
};

// "vvvv:pppp[,vvvv:pppp ...]"; entries that do not parse are left out, and
// so (with a log line) is product 0, which hidapi would take for any product.
QList<UsbId> parseUsbIds(const QString &text);
// The environment variable when set, otherwise the setting.
QList<UsbId> configuredUsbIds();

// One open hidapi device: hid_write, hid_read_timeout, hid_error.
class HidDevice
{
public:
    virtual ~HidDevice() = default;
    virtual int write(const quint8 *data, size_t length) = 0;
    virtual int readTimeout(quint8 *data, size_t length, int milliseconds) = 0;
    virtual QString error() = 0;
};

// hid_enumerate and hid_open_path.
class HidApi
{
public:
    virtual ~HidApi() = default;
    // Paths of the devices with these IDs.
    virtual QList<QByteArray> enumerate(quint16 vendor, quint16 product) = 0;
    // nullptr when the device cannot be opened (see openError).
    virtual std::unique_ptr<HidDevice> open(const QByteArray &path) = 0;
    virtual QString openError() = 0;
};

// The hidapi library itself (hid_init on first use).
std::shared_ptr<HidApi> realHidApi();

// A base that reports through hidapi. "Messages waiting" is a queue of its
// own: hidapi has no such call, so reports already in the kernel are moved
// into the queue with reads that do not wait. A failed read or write means
// the device has gone; from then on it refuses everything.
class HidTransport : public BaseStation::Transport
{
public:
    HidTransport(std::unique_ptr<HidDevice> device, QString name);

    bool sendReport(const BaseStation::Block &block) override;
    BaseStation::OptionalBlock waitForReport(int timeoutMs) override;
    int reportsWaiting() override;
    QString name() const override { return m_name; }

    bool vanished() const { return m_vanished; }

    // Reports held in the queue at most; older ones are dropped beyond it.
    static constexpr int MaxQueued = 1024;

private:
    // 1 report taken, 0 none within the time, -1 device gone.
    int readOne(int timeoutMs, BaseStation::Block &out);
    void lose(const QString &what);

    std::unique_ptr<HidDevice> m_device;
    QString m_name;
    std::deque<BaseStation::Block> m_queue;
    bool m_vanished = false;
};

// Finds the base among the configured IDs and keeps it open. While the open
// device works, the device list is not asked again; after it has gone (or
// while none was found) the list is asked at most once per rescan interval on
// the link's clock, since enumeration walks the system's device tree.
class HidDeviceManager : public BaseStation::DeviceManager
{
public:
    explicit HidDeviceManager(std::shared_ptr<HidApi> api = realHidApi(), QList<UsbId> ids = configuredUsbIds(),
                              int rescanIntervalMs = 1000);

    int deviceCount() override;
    std::shared_ptr<BaseStation::Transport> device(int index) override;
    // No USB ID set; none of the IDs plugged in; or the first device that
    // would not open, and why (no access, in use, ...), with what to do.
    QString whyNone() override;

    // The reasons' words.
    static QString noIdsReason();
    static QString notFoundReason(const QList<UsbId> &ids);
    static QString openFailureReason(const QString &path, const QString &error);
    static QString simulateHint();

    int enumerations() const { return m_enumerations; }

private:
    void rescan();
    void note(const QString &text);

    std::shared_ptr<HidApi> m_api;
    QList<UsbId> m_ids;
    qint64 m_rescanIntervalUs;
    qint64 m_lastScan = 0;
    bool m_scanned = false;
    int m_enumerations = 0;
    std::shared_ptr<HidTransport> m_current;
    QString m_lastNote;
    QString m_whyNone;
};

} // namespace HidBase
