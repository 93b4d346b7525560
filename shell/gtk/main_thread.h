#pragma once
// Work that worker threads hand to the GTK main loop. A worker that needs an answer (a dialog, a
// launched link) waits for it; once the loop has ended every wait is released with an error, so no
// worker is left blocked while the program exits.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "shell/core/result.h"

namespace shell::gtk {

class MainThreadCalls {
public:
    MainThreadCalls();
    MainThreadCalls(const MainThreadCalls&) = delete;
    MainThreadCalls& operator=(const MainThreadCalls&) = delete;

    bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

    // Queues `work` on the main loop; false once the loop has ended.
    bool post(std::function<void()> work);

    // Starts `begin` on the main loop and waits until it calls its completion (which it may do
    // later, from a signal handler). Called on the main thread it starts at once, and must then
    // complete before returning.
    template <typename T>
    Result<T> run_and_wait(std::function<void(std::function<void(Result<T>)>)> begin);

    // Ends every wait still open; later calls fail at once.
    void shut_down();

private:
    template <typename T>
    struct Pending {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Result<T>> result;
        void complete(Result<T> value) {
            std::lock_guard lock(mutex);
            if (!result) result.emplace(std::move(value));
            changed.notify_all();
        }
    };

    std::uint64_t track(std::function<void()> cancel);
    void untrack(std::uint64_t id);

    std::thread::id main_thread_;
    std::mutex mutex_;
    bool shut_down_{false};
    std::uint64_t next_id_{0};
    std::map<std::uint64_t, std::function<void()>> open_waits_;
};

inline constexpr const char* kLoopEndedMessage = "the window has closed";

template <typename T>
Result<T> MainThreadCalls::run_and_wait(std::function<void(std::function<void(Result<T>)>)> begin) {
    auto pending = std::make_shared<Pending<T>>();
    auto complete = [pending](Result<T> value) { pending->complete(std::move(value)); };
    if (on_main_thread()) {
        begin(complete);
        std::lock_guard lock(pending->mutex);
        if (pending->result) return std::move(*pending->result);
        return make_error("the main thread cannot wait for itself");
    }
    const auto id = track([pending] { pending->complete(make_error(kLoopEndedMessage)); });
    if (!post([begin = std::move(begin), complete] { begin(complete); })) {
        untrack(id);
        return make_error(kLoopEndedMessage);
    }
    std::unique_lock lock(pending->mutex);
    pending->changed.wait(lock, [&] { return pending->result.has_value(); });
    auto result = std::move(*pending->result);
    lock.unlock();
    untrack(id);
    return result;
}

}  // namespace shell::gtk
