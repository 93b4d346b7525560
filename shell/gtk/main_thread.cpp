/*
 * Queues closures onto the default GLib main context and keeps a table of cancel callbacks for
 * open waits. shut_down sets the flag that makes post fail and track cancel at once, then fires
 * every cancel callback still in the table.
 */
#include "shell/gtk/main_thread.h"

#include <glib.h>

namespace shell::gtk {

MainThreadCalls::MainThreadCalls() : main_thread_(std::this_thread::get_id()) {}

bool MainThreadCalls::post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        if (shut_down_) return false;
    }
    auto* heap_work = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap_work, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    return true;
}

std::uint64_t MainThreadCalls::track(std::function<void()> cancel) {
    std::lock_guard lock(mutex_);
    if (shut_down_) {
        cancel();
        return 0;
    }
    // Ids start at 1, so the 0 returned after shut-down never names an entry.
    const auto id = ++next_id_;
    open_waits_.emplace(id, std::move(cancel));
    return id;
}

void MainThreadCalls::untrack(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    open_waits_.erase(id);
}

void MainThreadCalls::shut_down() {
    std::map<std::uint64_t, std::function<void()>> waits;
    {
        std::lock_guard lock(mutex_);
        shut_down_ = true;
        waits.swap(open_waits_);
    }
    // The cancels run after the lock is released, so none of them holds mutex_ while it takes a
    // wait's own lock.
    for (auto& [id, cancel] : waits) cancel();
}

}  // namespace shell::gtk
