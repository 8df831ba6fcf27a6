#include "fifoprobe.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace FifoProbe {

bool make(const QString &path)
{
    QFile::remove(path);
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool returns(const QString &fifo, const std::function<void()> &call)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        call();
        done.set_value();
    });
    // Far beyond what any open or short read takes on a loaded machine;
    // only a call blocked on the pipe gets near it.
    const bool inTime = finished.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!inTime) {
        // A reader of our own lets a waiting writer go (what it writes is
        // drained here); a writer of our own, gone again at once, lets a
        // waiting reader go and then read the end of the data. Both again
        // and again: the call may open the pipe more than once.
        const QByteArray name = QFile::encodeName(fifo);
        const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
        char sink[4096];
        do {
            if (const int writer = ::open(name.constData(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close(writer);
            if (reader >= 0)
                while (::read(reader, sink, sizeof sink) > 0) {
                }
        } while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready);
        if (reader >= 0)
            ::close(reader);
    }
    worker.join();
    return inTime;
}

} // namespace FifoProbe
