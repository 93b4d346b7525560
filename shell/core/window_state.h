#pragma once
// Window-state persistence: where each window was and how large, kept across runs.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_registry.h"
#include "platform.h"
#include "shell.h"

namespace shell {

struct WindowState {
    std::uint32_t width{0};
    std::uint32_t height{0};
    std::int32_t x{0};
    std::int32_t y{0};
    std::int32_t prev_x{0};
    std::int32_t prev_y{0};
    bool maximized{false};
    bool visible{true};
    bool decorated{true};
    bool fullscreen{false};

    bool operator==(const WindowState&) const = default;
};

// The file's text: label -> state, members in their fixed order, two-space indent.
std::string serialize_window_states(const std::map<std::string, WindowState>& states);
// Nothing when the file's content is not exactly that shape.
std::optional<std::map<std::string, WindowState>> parse_window_states(const nlohmann::json& content);

// Whether the rectangle at `state`'s x, y, width and height has a corner on one of `monitors`.
bool lies_on_a_monitor(const WindowState& state, const std::vector<Rect>& monitors);

class WindowStateService {
public:
    WindowStateService(std::string file_path, WindowStateOptions options);

    // Loads the file; a missing, unreadable or malformed file leaves the table empty.
    void read();
    // Restores the saved state of a window being created. The window is shown and focused at the
    // end when its saved state or its configuration says it is visible, even when a step failed:
    // a program must never be left without a window.
    void restore(NativeWindow& window, bool visible_by_configuration);
    void moved(NativeWindow& window);
    void resized(NativeWindow& window);
    void close_requested(NativeWindow& window);
    // Refreshes the entries of the open windows and writes the file; errors are ignored.
    void write(const std::vector<NativeWindow*>& open_windows);

    std::optional<WindowState> state_of(const std::string& label) const;
    void register_commands(CommandRegistry& registry);

private:
    bool tracked(const std::string& label) const;
    bool has(StateFlags flag) const { return (options_.state_flags & flag) != 0; }
    Result<void> apply(NativeWindow& window, const WindowState& state);
    void refresh(WindowState& state, const NativeWindow& window) const;
    Result<void> write_table();

    std::string file_path_;
    WindowStateOptions options_;
    mutable std::mutex mutex_;
    std::map<std::string, WindowState> states_;
    // Set while a restore runs, so that the moves and resizes it causes are not recorded. Events
    // and restores share the main thread, so this cannot be a mutex the events try to take.
    std::atomic<bool> restoring_{false};
};

}  // namespace shell
