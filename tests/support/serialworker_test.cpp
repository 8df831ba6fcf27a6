// The worker thread of the settings writes, the chart pictures and the web
// replies: jobs run one at a time in the order posted, off the calling
// thread, none is lost when the worker ends with jobs still queued, and what
// a job hands back runs on the thread that made the worker.
#include "support/serialworker.h"
#include "waitfor.h"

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

TEST(SerialWorkerTest, WhatAJobHandsBackRunsOnTheOwnersThreadInOrder)
{
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<int> handedBack;
    bool offOwner = false;
    bool backOnOwner = true;
    SerialWorker worker;
    for (int k = 0; k < 10; ++k) {
        worker.postThen([&, k]() -> SerialWorker::Then {
            offOwner = std::this_thread::get_id() != owner;
            if (k == 3)
                return {}; // hands back nothing
            return [&, k] {
                backOnOwner = backOnOwner && std::this_thread::get_id() == owner;
                handedBack.push_back(k);
            };
        });
    }
    // The owner's event loop takes them in without being asked.
    ASSERT_TRUE(waitFor([&] { return handedBack.size() == 9; }));
    EXPECT_EQ(handedBack, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(offOwner);
    EXPECT_TRUE(backOnOwner);

    // Or at once, once the jobs have ended.
    worker.postThen([&]() -> SerialWorker::Then { return [&] { handedBack.push_back(10); }; });
    worker.waitIdle();
    worker.deliver();
    EXPECT_EQ(handedBack.back(), 10);
}

TEST(SerialWorkerTest, JobsDroppedAtTheOwnersEndNeitherRunNorHandBack)
{
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<int> ran{0};
    int handedBack = 0;
    {
        SerialWorker worker;
        for (int k = 0; k < 5; ++k) {
            worker.postThen([&, k]() -> SerialWorker::Then {
                if (k == 0)
                    gate.wait();
                ++ran;
                return [&] { ++handedBack; };
            });
        }
        worker.dropQueued();
        open.set_value();
        worker.waitIdle();
        worker.deliver();
    }
    // The first job may have begun before the drop, the others never do.
    EXPECT_LE(ran.load(), 1);
    EXPECT_EQ(handedBack, ran.load());
}
