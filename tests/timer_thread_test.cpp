// The real scheduler's thread against cancellations from other threads.
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/core/timer_thread.h"
#include "shell/core/worker_pool.h"

namespace {

using namespace std::chrono_literals;

// A store's explicit save cancels the timed save the timer thread is waiting for, and the next
// change schedules again and wakes the thread. The thread must never look at the cancelled task's
// entry after that: the sanitizer build reports any read of it.
TEST(TimerThread, TheTaskItWaitsForMayBeCancelledFromAnotherThread) {
    shell::WorkerPool pool(1);
    shell::TimerThread timer(pool);
    for (int round = 0; round < 10; ++round) {
        std::atomic<bool> cancelled_ran{false};
        const auto far = timer.schedule_after(1h, [&cancelled_ran] { cancelled_ran = true; });
        // Time for the thread to start waiting for the task just scheduled.
        std::this_thread::sleep_for(5ms);
        timer.cancel(far);
        std::promise<void> ran;
        timer.schedule_after(1ms, [&ran] { ran.set_value(); });
        ASSERT_EQ(ran.get_future().wait_for(10s), std::future_status::ready) << "round " << round;
        EXPECT_FALSE(cancelled_ran);
    }
}

TEST(TimerThread, RunsTasksByDueTimeAndNeverACancelledOne) {
    shell::WorkerPool pool(1);
    shell::TimerThread timer(pool);
    std::mutex mutex;
    std::vector<int> order;
    std::promise<void> last;
    const auto record = [&](int value) {
        std::lock_guard lock(mutex);
        order.push_back(value);
    };
    timer.schedule_after(30ms, [&] {
        record(3);
        last.set_value();
    });
    const auto cancelled = timer.schedule_after(10ms, [&] { record(0); });
    timer.schedule_after(20ms, [&] { record(2); });
    timer.schedule_after(5ms, [&] { record(1); });
    timer.cancel(cancelled);
    ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

}  // namespace
