// The worker thread of the settings writes and the chart pictures: jobs run
// one at a time in the order posted, off the calling thread, and none is
// lost when the worker ends with jobs still queued.
#include "support/serialworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

TEST(SerialWorkerTest, RunsJobsInOrderOffTheCallerAndFinishesThemAllAtItsEnd)
{
    std::vector<int> order;
    std::atomic<int> concurrent{0};
    bool overlapped = false;
    bool onCaller = false;
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    {
        SerialWorker worker;
        for (int k = 0; k < 20; ++k) {
            worker.post([&, k] {
                if (k == 0)
                    gate.wait();
                overlapped = overlapped || ++concurrent > 1;
                onCaller = onCaller || std::this_thread::get_id() == caller;
                order.push_back(k);
                --concurrent;
            });
        }
        // The first job holds the rest back: posting never waited for it.
        open.set_value();
        worker.waitIdle();
        EXPECT_EQ(order.size(), 20u);
        for (int k = 20; k < 40; ++k)
            worker.post([&, k] { order.push_back(k); });
    }
    ASSERT_EQ(order.size(), 40u);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(order[size_t(k)], k);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(onCaller);
}
