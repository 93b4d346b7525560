#pragma once
// The real scheduler: one thread that waits for the next due task and hands it to the pool.
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "scheduler.h"
#include "worker_pool.h"

namespace shell {

class TimerThread final : public Scheduler {
public:
    explicit TimerThread(WorkerPool& pool);
    // Pending tasks are dropped: whoever scheduled them does its final work at exit itself.
    ~TimerThread() override;
    TimerThread(const TimerThread&) = delete;
    TimerThread& operator=(const TimerThread&) = delete;
    TimerThread(TimerThread&&) = delete;
    TimerThread& operator=(TimerThread&&) = delete;

    TaskId schedule_after(std::chrono::milliseconds delay, std::function<void()> task) override;
    void cancel(TaskId id) override;

private:
    using Clock = std::chrono::steady_clock;
    void run();

    WorkerPool& pool_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Ordered by due time, then by id so that equal times keep their order.
    std::map<std::pair<Clock::time_point, TaskId>, std::function<void()>> due_;
    std::map<TaskId, Clock::time_point> when_;
    TaskId next_id_{1};
    bool stopping_{false};
    std::thread thread_;
};

}  // namespace shell
