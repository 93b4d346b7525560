#pragma once
// A small fixed pool of threads for the platform commands and the timed saves.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace shell {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t thread_count);
    // Runs every task already queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    WorkerPool(WorkerPool&&) = delete;
    WorkerPool& operator=(WorkerPool&&) = delete;

    // Tasks posted after shutdown began run on the calling thread, so no reply is ever lost.
    void post(std::function<void()> task);

    static std::size_t default_thread_count();

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_{false};
    std::vector<std::thread> threads_;
};

}  // namespace shell
