/*
 * Keeps each tracked window's size, position and flags in a table keyed by window label, read from
 * and written to a JSON file. read loads the table; restore applies a saved record to a new
 * window, or records the window's current state when none is saved; the move and resize handlers
 * update the record while the window is in its normal state, and close_requested and write refresh
 * it from the window before write_table saves it. restoring_, held true by RestoreGuard for the
 * length of a restore, makes the move and resize handlers ignore the events that restore's own
 * changes raise. Each attribute is read and written only when has reports its flag.
 */
#include "window_state.h"

#include <algorithm>
#include <limits>

#include "json_file.h"

namespace shell {

namespace {

// Accepts only a JSON integer that fits Integer and leaves out untouched otherwise, so a width of
// 12.5, or one beyond Integer's range, refuses the whole record. Unsigned JSON numbers are checked
// as uint64 so values above INT64_MAX are not read as negative.
template <typename Integer>
bool read_integer(const nlohmann::json& record, const char* name, Integer& out) {
    const auto found = record.find(name);
    if (found == record.end() || !found->is_number_integer()) return false;
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<Integer>::max())) return false;
        out = static_cast<Integer>(value);
        return true;
    }
    const auto value = found->get<std::int64_t>();
    if (value < static_cast<std::int64_t>(std::numeric_limits<Integer>::min()) ||
        value > static_cast<std::int64_t>(std::numeric_limits<Integer>::max()))
        return false;
    out = static_cast<Integer>(value);
    return true;
}

bool read_bool(const nlohmann::json& record, const char* name, bool& out) {
    const auto found = record.find(name);
    if (found == record.end() || !found->is_boolean()) return false;
    out = found->get<bool>();
    return true;
}

std::optional<WindowState> parse_state(const nlohmann::json& record) {
    if (!record.is_object()) return std::nullopt;
    WindowState state;
    // Every field must be present with the right type; one missing field drops the record.
    const bool complete = read_integer(record, "width", state.width) && read_integer(record, "height", state.height) &&
                          read_integer(record, "x", state.x) && read_integer(record, "y", state.y) &&
                          read_integer(record, "prev_x", state.prev_x) && read_integer(record, "prev_y", state.prev_y) &&
                          read_bool(record, "maximized", state.maximized) && read_bool(record, "visible", state.visible) &&
                          read_bool(record, "decorated", state.decorated) &&
                          read_bool(record, "fullscreen", state.fullscreen);
    if (!complete) return std::nullopt;
    return state;
}

bool contains(const Rect& monitor, std::int64_t x, std::int64_t y) {
    // Half-open: the right and bottom edges lie outside; the cast to int64 keeps x plus width from
    // overflowing.
    return x >= monitor.x && x < static_cast<std::int64_t>(monitor.x) + monitor.width && y >= monitor.y &&
           y < static_cast<std::int64_t>(monitor.y) + monitor.height;
}

// Ends the restore window of the event handlers on every way out of a restore.
class RestoreGuard {
public:
    explicit RestoreGuard(std::atomic<bool>& flag) : flag_(flag) { flag_ = true; }
    ~RestoreGuard() { flag_ = false; }
    RestoreGuard(const RestoreGuard&) = delete;
    RestoreGuard& operator=(const RestoreGuard&) = delete;

private:
    std::atomic<bool>& flag_;
};

}  // namespace

std::string serialize_window_states(const std::map<std::string, WindowState>& states) {
    // ordered_json keeps the field order written below in the file, while labels come out sorted
    // because the std::map is walked in order.
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    for (const auto& [label, state] : states) {
        nlohmann::ordered_json record;
        record["width"] = state.width;
        record["height"] = state.height;
        record["x"] = state.x;
        record["y"] = state.y;
        record["prev_x"] = state.prev_x;
        record["prev_y"] = state.prev_y;
        record["maximized"] = state.maximized;
        record["visible"] = state.visible;
        record["decorated"] = state.decorated;
        record["fullscreen"] = state.fullscreen;
        table[label] = std::move(record);
    }
    return pretty_json(table);
}

std::optional<std::map<std::string, WindowState>> parse_window_states(const nlohmann::json& parsed) {
    if (!parsed.is_object()) return std::nullopt;
    std::map<std::string, WindowState> states;
    for (const auto& [label, record] : parsed.items()) {
        auto state = parse_state(record);
        // One bad record drops the whole table, so read keeps the table it had.
        if (!state) return std::nullopt;
        states.emplace(label, *state);
    }
    return states;
}

bool lies_on_a_monitor(const WindowState& state, const std::vector<Rect>& monitors) {
    const std::int64_t left = state.x, top = state.y;
    const std::int64_t right = left + state.width, bottom = top + state.height;
    // True when any corner of the window lies on any monitor, so a partly hidden window still
    // counts; an empty monitor list gives false. With x -50 and width 800 on a monitor spanning 0
    // to 1920, the right edge 750 is inside.
    return std::any_of(monitors.begin(), monitors.end(), [&](const Rect& monitor) {
        return contains(monitor, left, top) || contains(monitor, right, top) || contains(monitor, left, bottom) ||
               contains(monitor, right, bottom);
    });
}

WindowStateService::WindowStateService(std::string file_path, WindowStateOptions options)
    : file_path_(std::move(file_path)), options_(std::move(options)) {}

void WindowStateService::read() {
    const auto read = read_json_file(file_path_);
    // A missing or unreadable file, or one that does not parse, leaves the table as it was.
    if (!read) return;
    auto states = parse_window_states(read.value());
    std::lock_guard lock(mutex_);
    if (states) states_ = std::move(*states);
}

bool WindowStateService::tracked(const std::string& label) const {
    // Every label is tracked except those in the denylist.
    return std::find(options_.denylist.begin(), options_.denylist.end(), label) == options_.denylist.end();
}

void WindowStateService::restore(NativeWindow& window, bool visible_by_configuration) {
    const auto label = window.label();
    const auto show = [&](bool visible) {
        if (visible || visible_by_configuration) (void)window.show_and_focus();
    };
    // An untracked window is shown whatever its configuration says.
    if (!tracked(label)) return show(true);

    RestoreGuard guard(restoring_);
    const bool skip = std::find(options_.skip_initial_state.begin(), options_.skip_initial_state.end(), label) !=
                      options_.skip_initial_state.end();
    std::optional<WindowState> saved;
    {
        std::lock_guard lock(mutex_);
        // A record equal to a default WindowState counts as no record.
        if (const auto found = states_.find(label); found != states_.end() && found->second != WindowState{})
            saved = found->second;
    }
    // With no record, or with the label in skip_initial_state, the window stays where the platform
    // put it; only a missing record is filled from the window, so a skipped label keeps its saved
    // one.
    if (!saved || skip) {
        const auto size = window.inner_size();
        const auto position = window.outer_position();
        const WindowState current{.width = size.width,
                                  .height = size.height,
                                  .x = position.x,
                                  .y = position.y,
                                  .maximized = window.is_maximized(),
                                  .visible = window.is_visible(),
                                  .decorated = window.is_decorated(),
                                  .fullscreen = window.is_fullscreen()};
        if (!saved) {
            std::lock_guard lock(mutex_);
            states_[label] = current;
        }
        return show(true);
    }
    // A failing step ends the restore with the steps before it applied; the window is shown all
    // the same.
    (void)apply(window, *saved);
    // Shown when the configuration says so, when visibility is not restored, or when the record
    // was saved visible.
    show(!has(state_visible) || saved->visible);
}

Result<void> WindowStateService::apply(NativeWindow& window, const WindowState& state) {
    // Decorations, position and size are set before maximize and fullscreen, so the normal
    // geometry under those states is in place first. A false maximized flag calls nothing, so it
    // does not leave a maximized state.
    if (has(state_decorations)) SHELL_TRY(window.set_decorated(state.decorated));
    // Position is skipped when no corner of the saved window lands on a monitor now present,
    // leaving the platform's placement.
    if (has(state_position) && lies_on_a_monitor(state, window.monitors())) {
        // A maximized window's own position is the maximized one; the normal place is the
        // position before the move into it.
        const Point position = state.maximized ? Point{state.prev_x, state.prev_y} : Point{state.x, state.y};
        SHELL_TRY(window.set_outer_position(position));
    }
    if (has(state_size)) SHELL_TRY(window.set_inner_size(Size{state.width, state.height}));
    if (has(state_maximized) && state.maximized) SHELL_TRY(window.maximize());
    if (has(state_fullscreen)) SHELL_TRY(window.set_fullscreen(state.fullscreen));
    return {};
}

void WindowStateService::moved(NativeWindow& window) {
    // Each move shifts the last position into prev_x and prev_y, so after the move into a
    // maximized position, prev holds the normal place that apply uses. Windows with no record are
    // ignored.
    if (restoring_ || !has(state_position) || window.is_minimized()) return;
    const auto position = window.outer_position();
    std::lock_guard lock(mutex_);
    const auto found = states_.find(window.label());
    if (found == states_.end()) return;
    auto& state = found->second;
    state.prev_x = state.x;
    state.prev_y = state.y;
    state.x = position.x;
    state.y = position.y;
}

void WindowStateService::resized(NativeWindow& window) {
    // Size is recorded only in the normal state, so the table keeps the size to come back to.
    if (restoring_ || !has(state_size) || window.is_minimized() || window.is_maximized()) return;
    const auto size = window.inner_size();
    std::lock_guard lock(mutex_);
    const auto found = states_.find(window.label());
    if (found == states_.end()) return;
    found->second.width = size.width;
    found->second.height = size.height;
}

void WindowStateService::close_requested(NativeWindow& window) {
    const auto label = window.label();
    if (!tracked(label)) return;
    std::lock_guard lock(mutex_);
    // operator[] creates the record when the window has none yet.
    refresh(states_[label], window);
}

void WindowStateService::refresh(WindowState& state, const NativeWindow& window) const {
    const bool maximized = window.is_maximized();
    const bool minimized = window.is_minimized();
    // Flags are always refreshed, but size and position only in the normal state, keeping the
    // normal geometry; a zero size is ignored.
    if (has(state_maximized)) state.maximized = maximized;
    if (has(state_fullscreen)) state.fullscreen = window.is_fullscreen();
    if (has(state_decorations)) state.decorated = window.is_decorated();
    if (has(state_visible)) state.visible = window.is_visible();
    if (has(state_size) && !maximized && !minimized) {
        const auto size = window.inner_size();
        if (size.width > 0 && size.height > 0) {
            state.width = size.width;
            state.height = size.height;
        }
    }
    if (has(state_position) && !maximized && !minimized) {
        const auto position = window.outer_position();
        state.x = position.x;
        state.y = position.y;
    }
}

void WindowStateService::write(const std::vector<NativeWindow*>& open_windows) {
    {
        std::lock_guard lock(mutex_);
        for (NativeWindow* window : open_windows) {
            const auto label = window->label();
            // Refreshed under the lock; write_table takes it again to build the text, and its
            // failure is dropped.
            if (tracked(label)) refresh(states_[label], *window);
        }
    }
    (void)write_table();
}

Result<void> WindowStateService::write_table() {
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // The text is built under the lock but written without it, so the event handlers do not
        // wait on the file.
        text = serialize_window_states(states_);
    }
    return write_json_file(file_path_, text);
}

std::optional<WindowState> WindowStateService::state_of(const std::string& label) const {
    std::lock_guard lock(mutex_);
    const auto found = states_.find(label);
    if (found == states_.end()) return std::nullopt;
    return found->second;
}

void WindowStateService::register_commands(CommandRegistry& registry) {
    registry.add("window-state", "filename", [this](const CommandRequest&) -> Result<CommandAnswer> {
        // The configured file name, not the full path.
        return CommandAnswer::json(options_.file_name);
    });
    // Windows belong to the main thread, so this writes what the move and resize events have
    // recorded rather than asking the windows again.
    registry.add("window-state", "save_window_state", [this](const CommandRequest&) -> Result<CommandAnswer> {
        if (auto written = write_table(); !written) return written.error();
        return CommandAnswer::null();
    });
    registry.add("window-state", "restore_state", [](const CommandRequest&) -> Result<CommandAnswer> {
        return make_error("restore_state is not supported: the shell restores each window when it is created");
    });
}

}  // namespace shell
