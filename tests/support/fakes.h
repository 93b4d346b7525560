/*
 * Records every request the shell makes of the native side and of a window, and answers each one
 * from fields the test sets beforehand. FakeNativeServices takes its public mutex in every method,
 * so calls from several threads append to its lists without racing. ManualScheduler never runs
 * anything by itself: tasks run only inside advance, on the caller's thread, earliest due first.
 * FakeWindow logs each setter's text before deciding whether to refuse it, so a refused call still
 * shows up in calls. The call helper blocks until the dispatch callback delivers its answer.
 */
#pragma once
// Stand-ins for the native front end and a clock moved by hand.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/core/platform.h"
#include "shell/core/scheduler.h"
#include "shell/core/shell.h"

namespace test {

class FakeNativeServices : public shell::NativeServices {
public:
    // One recorded emit: the event name with its payload, kept in the order the calls arrived.
    struct Emitted {
        std::string event;
        nlohmann::json payload;
    };

    // The flags are stored as a pair so a test can check what kind of picker was asked for. If
    // picked was never set, the answer is a successful empty optional.
    shell::Result<std::optional<std::string>> pick_path(bool directory, bool multiple) override {
        std::lock_guard lock(mutex);
        pick_requests.emplace_back(directory, multiple);
        return picked;
    }
    shell::Result<void> open_url(const std::string& url) override {
        std::lock_guard lock(mutex);
        opened_urls.push_back(url);
        return {};
    }
    shell::Result<void> emit(const std::string& event, const nlohmann::json& payload) override {
        std::lock_guard lock(mutex);
        emitted.push_back({event, payload});
        return {};
    }

    // The formats are the map's keys, so they come back sorted rather than in the order the test
    // added them.
    shell::Result<std::vector<std::string>> clipboard_formats() override {
        std::lock_guard lock(mutex);
        std::vector<std::string> formats;
        for (const auto& [format, data] : clipboard) formats.push_back(format);
        return formats;
    }
    shell::Result<std::optional<std::string>> clipboard_data(const std::string& format) override {
        std::lock_guard lock(mutex);
        const auto found = clipboard.find(format);
        // An unknown format is a successful empty answer, not an error.
        if (found == clipboard.end()) return std::optional<std::string>();
        return std::optional<std::string>(found->second);
    }

    // Public so that a test reading the recorded lists can lock it while the shell may still be
    // calling in.
    std::mutex mutex;
    std::optional<std::string> picked;
    std::map<std::string, std::string> clipboard;  // format -> data
    std::vector<std::pair<bool, bool>> pick_requests;
    std::vector<std::string> opened_urls;
    std::vector<Emitted> emitted;
};

// Runs due tasks on the test's thread when the test moves the clock.
class ManualScheduler : public shell::Scheduler {
public:
    // Ids start at 1 and only increase, so a cancelled id is never handed out again. The due time
    // is measured against the hand-moved now_, not the wall clock.
    TaskId schedule_after(std::chrono::milliseconds delay, std::function<void()> task) override {
        const auto id = next_id_++;
        tasks_[id] = {now_ + delay, std::move(task)};
        return id;
    }
    // Erasing an id that is unknown or has already run does nothing.
    void cancel(TaskId id) override { tasks_.erase(id); }

    // Rescans after each task, so a task that a running task schedules inside the window also
    // runs. Example: now 0, tasks due at 10 and 30, advance(20) runs the first with now at 10,
    // leaves the second pending and ends with now at 20.
    void advance(std::chrono::milliseconds by) {
        const auto until = now_ + by;
        for (;;) {
            auto next = tasks_.end();
            for (auto it = tasks_.begin(); it != tasks_.end(); ++it)
                if (it->second.due <= until && (next == tasks_.end() || it->second.due < next->second.due)) next = it;
            if (next == tasks_.end()) break;
            now_ = next->second.due;
            // The task is moved out and its entry erased before it runs, so a task that cancels
            // ids or schedules new ones does not touch the entry being run.
            auto task = std::move(next->second.task);
            tasks_.erase(next);
            task();
            ++ran_;
        }
        // The clock always ends at until, even when no task was due.
        now_ = until;
    }
    std::size_t pending() const { return tasks_.size(); }
    std::size_t ran() const { return ran_; }

private:
    struct Task {
        std::chrono::milliseconds due;
        std::function<void()> task;
    };
    // Milliseconds since construction; only advance moves it.
    std::chrono::milliseconds now_{0};
    std::map<TaskId, Task> tasks_;
    TaskId next_id_{1};
    std::size_t ran_{0};
};

// A window whose state the test sets; records the calls the shell makes, and can be told to fail
// one of them.
class FakeWindow : public shell::NativeWindow {
public:
    std::string label() const override { return label_; }
    shell::Size inner_size() const override { return size; }
    shell::Point outer_position() const override { return position; }
    bool is_maximized() const override { return maximized; }
    bool is_minimized() const override { return minimized; }
    bool is_fullscreen() const override { return fullscreen; }
    bool is_decorated() const override { return decorated; }
    bool is_visible() const override { return visible; }
    std::vector<shell::Rect> monitors() const override { return monitor_list; }

    shell::Result<void> set_decorated(bool value) override {
        return step("set_decorated", [&] { decorated = value; });
    }
    // on_move runs inside the call, after the position has changed, so a handler sees the new
    // position the way a system notification arriving mid-call would.
    shell::Result<void> set_outer_position(shell::Point value) override {
        return step("set_outer_position " + std::to_string(value.x) + "," + std::to_string(value.y), [&] {
            position = value;
            if (on_move) on_move();
        });
    }
    shell::Result<void> set_inner_size(shell::Size value) override {
        return step("set_inner_size " + std::to_string(value.width) + "x" + std::to_string(value.height), [&] {
            size = value;
            if (on_resize) on_resize();
        });
    }
    shell::Result<void> maximize() override {
        return step("maximize", [&] { maximized = true; });
    }
    shell::Result<void> set_fullscreen(bool value) override {
        return step(std::string("set_fullscreen ") + (value ? "true" : "false"), [&] { fullscreen = value; });
    }
    shell::Result<void> show_and_focus() override {
        return step("show_and_focus", [&] { visible = true; });
    }

    // Matches the default window_label of call, so commands from tests reach this window without
    // naming it.
    std::string label_ = "main";
    shell::Size size{1024, 768};
    shell::Point position{128, 16};
    bool maximized{false};
    bool minimized{false};
    bool fullscreen{false};
    bool decorated{true};
    bool visible{false};
    // One 1280x800 monitor at the origin; the default 1024x768 window at 128,16 lies inside it.
    std::vector<shell::Rect> monitor_list{{0, 0, 1280, 800}};
    // Each entry is the text the setter builds, such as "set_inner_size 900x700". Refused calls
    // are appended too.
    std::vector<std::string> calls;
    // A call whose text starts with this fails.
    std::string failing_call;
    // What the window system reports back while a call runs.
    std::function<void()> on_move;
    std::function<void()> on_resize;

private:
    // Logs first, then checks the prefix before the effect runs, so a refused call leaves the
    // window unchanged. Example: failing_call "set_inner_size" refuses "set_inner_size 900x700".
    // An empty failing_call refuses nothing.
    shell::Result<void> step(const std::string& call, const std::function<void()>& effect) {
        calls.push_back(call);
        if (!failing_call.empty() && call.starts_with(failing_call)) return shell::make_error("refused: " + call);
        effect();
        return {};
    }
};

// Dispatches one command and waits for its answer.
inline shell::Result<shell::CommandAnswer> call(shell::Application& application, std::string key,
                                                nlohmann::json args = nlohmann::json::object(), std::string bytes = {},
                                                std::string window_label = "main") {
    // The promise lives on this stack. future.get keeps it alive until the callback has set it. If
    // dispatch never calls back, this waits forever.
    std::promise<shell::Result<shell::CommandAnswer>> answer;
    auto future = answer.get_future();
    application.dispatch({std::move(key), std::move(args), std::move(bytes), std::move(window_label)},
                         [&answer](shell::Result<shell::CommandAnswer> result) { answer.set_value(std::move(result)); });
    return future.get();
}

}  // namespace test
