#include "timer_thread.h"

namespace shell {

TimerThread::TimerThread(WorkerPool& pool) : pool_(pool), thread_([this] { run(); }) {}

TimerThread::~TimerThread() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

Scheduler::TaskId TimerThread::schedule_after(std::chrono::milliseconds delay, std::function<void()> task) {
    std::lock_guard lock(mutex_);
    const auto id = next_id_++;
    const auto when = Clock::now() + delay;
    due_.emplace(std::pair{when, id}, std::move(task));
    when_.emplace(id, when);
    wake_.notify_all();
    return id;
}

void TimerThread::cancel(TaskId id) {
    std::lock_guard lock(mutex_);
    const auto found = when_.find(id);
    if (found == when_.end()) return;
    due_.erase(std::pair{found->second, id});
    when_.erase(found);
}

void TimerThread::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (due_.empty()) {
            wake_.wait(lock);
            continue;
        }
        const auto next = due_.begin();
        // A copy: the wait lets go of the lock, and cancel() may free the node meanwhile, while
        // the wait still reads the time it was given when it wakes.
        const Clock::time_point due = next->first.first;
        if (due > Clock::now()) {
            wake_.wait_until(lock, due);
            continue;
        }
        auto task = std::move(next->second);
        when_.erase(next->first.second);
        due_.erase(next);
        // The task may schedule again; the pool may run it inline while it shuts down.
        lock.unlock();
        pool_.post(std::move(task));
        lock.lock();
    }
}

}  // namespace shell
