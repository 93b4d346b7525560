/*
 * Serves the store commands: each store is a JSON object read from a file under the configuration
 * folder, kept in memory, and written back after a quiet period or on request. load resolves the
 * path, reuses an open store or reads the file over the given defaults, and answers a numeric
 * resource id; every other operation finds the store for that id through target_of and then works
 * under the store's own mutex. The service mutex guards the three maps that link paths, ids and
 * stores, while each Store's mutex guards its values, its changed flag and its timer. Edits go
 * through changed, which bumps the generation and schedules a timed save that writes only if no
 * later edit came; save_at_exit writes whatever is still unsaved.
 */
#include "store_service.h"

#include <filesystem>

#include "arguments.h"
#include "json_file.h"

namespace shell {

// One open store, shared by the path map, every id that names it and any scheduled save task;
// after load fills it in, its members are read and written under its own mutex.
struct SettingsStoreService::Store {
    std::string path;
    std::mutex mutex;
    nlohmann::json defaults = nlohmann::json::object();
    nlohmann::json values = nlohmann::json::object();
    std::optional<std::chrono::milliseconds> save_delay;
    // Changed in memory since the file was last written or read.
    bool changed{false};
    // Id of the scheduled timed save, or 0 when none is scheduled; cancel_pending_save relies on 0
    // meaning none.
    Scheduler::TaskId pending_save{0};
    // Bumped by every change and every reload; a timed save carries the value it was scheduled
    // with and does nothing once that value is stale.
    std::uint64_t generation{0};
};

namespace {

// Logger target for the failures of the saves at exit.
constexpr std::string_view store_target = "shell::store";

// The file's members over the defaults; any failure to read it leaves the defaults alone.
Result<nlohmann::json> read_store_file(const std::string& path, const nlohmann::json& defaults) {
    auto read = read_json_file(path);
    if (!read) return read.error();
    auto& content = read.value();
    if (!content.is_object()) return make_error("not a JSON object");
    // Only top-level members are merged: a member of the file replaces the default of the same key
    // whole, so defaults {a:1,b:{c:2}} and file {b:{d:3}} give {a:1,b:{d:3}}.
    auto values = defaults;
    for (auto& [key, value] : content.items()) values[key] = std::move(value);
    return values;
}

// Writes the store now; the caller holds its lock.
Result<void> write_store(auto& store) {
    SHELL_TRY(write_json_file(store.path, pretty_json(store.values)));
    // Cleared only after the write succeeded, so a failed write leaves the store marked for the
    // next save or for save_at_exit.
    store.changed = false;
    return {};
}

// The caller holds the store's lock.
void cancel_pending_save(auto& store, Scheduler& scheduler) {
    if (store.pending_save != 0) scheduler.cancel(store.pending_save);
    store.pending_save = 0;
}

// Maps autoSave to a quiet period: absent or true gives default_store_save_delay, false gives
// none, and an unsigned integer up to longest_store_save_delay gives that many milliseconds, so
// 500 gives 500 ms while -1, 1.5 or a string is an error.
Result<std::optional<std::chrono::milliseconds>> save_delay_option(const CommandRequest& request) {
    auto option = optional_option<nlohmann::json>(request, "autoSave");
    if (!option) return option.error();
    if (!option.value()) return std::optional(default_store_save_delay);
    const auto& value = *option.value();
    if (value.is_boolean()) return value.get<bool>() ? std::optional(default_store_save_delay) : std::nullopt;
    // Beyond a day the quiet period means no timed save at all, and a far larger one would overflow
    // the clock's arithmetic when the timer is set.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() <= static_cast<std::uint64_t>(longest_store_save_delay.count()))
        return std::optional(std::chrono::milliseconds(value.get<std::uint64_t>()));
    return make_error("invalid args `options` for command `load`: autoSave must be a boolean or a number of "
                      "milliseconds up to " + std::to_string(longest_store_save_delay.count()));
}

// Keys in the object's iteration order, which for nlohmann::json is sorted by key.
nlohmann::json key_list(const nlohmann::json& values) {
    auto keys = nlohmann::json::array();
    for (const auto& item : values.items()) keys.push_back(item.key());
    return keys;
}

}  // namespace

SettingsStoreService::SettingsStoreService(std::string config_dir, Scheduler& scheduler, NativeServices& native,
                                           Logger& logger)
    : config_dir_(std::move(config_dir)), scheduler_(scheduler), native_(native), logger_(logger) {}

// load and get_store take a path; every other command takes a rid and is wrapped so the lookup and
// its error happen once, before the member function runs. The handlers capture this, so the
// service must outlive the registry's calls to them.
void SettingsStoreService::register_commands(CommandRegistry& registry) {
    registry.add("store", "load", [this](const CommandRequest& request) { return load(request); });
    registry.add("store", "get_store", [this](const CommandRequest& request) { return get_store(request); });
    using Operation = Result<CommandAnswer> (SettingsStoreService::*)(const Target&, const CommandRequest&);
    const auto add = [&](std::string_view name, Operation operation) {
        registry.add("store", name, [this, operation](const CommandRequest& request) -> Result<CommandAnswer> {
            auto target = target_of(request);
            if (!target) return target.error();
            return (this->*operation)(target.value(), request);
        });
    };
    add("get", &SettingsStoreService::get);
    add("set", &SettingsStoreService::set);
    add("delete", &SettingsStoreService::remove);
    add("has", &SettingsStoreService::has);
    add("keys", &SettingsStoreService::keys);
    add("values", &SettingsStoreService::values);
    add("entries", &SettingsStoreService::entries);
    add("length", &SettingsStoreService::length);
    add("clear", &SettingsStoreService::clear);
    add("reset", &SettingsStoreService::reset);
    add("reload", &SettingsStoreService::reload);
    add("save", &SettingsStoreService::save);
}

// Joins the path onto the configuration folder and normalizes it lexically, so "a/../b.json" and
// "b.json" find the same open store; under std::filesystem's operator/ an absolute path replaces
// the folder.
std::string SettingsStoreService::resolve(const std::string& path) const {
    return (std::filesystem::path(config_dir_) / path).lexically_normal().string();
}

Result<CommandAnswer> SettingsStoreService::load(const CommandRequest& request) {
    auto path = required_arg<std::string>(request, "path");
    if (!path) return path.error();
    // An empty path would name the configuration folder itself rather than a file.
    if (path.value().empty()) return make_error("invalid args `path` for command `load`: the store path is empty");
    auto save_delay = save_delay_option(request);
    if (!save_delay) return save_delay.error();
    auto defaults = optional_option<nlohmann::json>(request, "defaults");
    if (!defaults) return defaults.error();
    if (defaults.value() && !defaults.value()->is_object())
        return make_error("invalid args `options` for command `load`: defaults must be an object");

    // Everything after this, the file read included, runs under the service mutex, so two loads of
    // one path cannot both create a store.
    const auto resolved = resolve(path.value());
    std::lock_guard lock(mutex_);
    if (const auto open = stores_by_path_.find(resolved); open != stores_by_path_.end()) {
        // A store already open is handed back as it is, without reading the file again.
        if (const auto rid = rid_by_path_.find(resolved); rid != rid_by_path_.end()) return CommandAnswer::json(rid->second);
        // The store is open but every id for it was closed: a fresh id is issued for the same
        // Store, whose values and pending save carry on; this call's defaults and autoSave are not
        // applied.
        const auto rid = next_rid_++;
        stores_by_rid_[rid] = open->second;
        rid_by_path_[resolved] = rid;
        return CommandAnswer::json(rid);
    }

    auto store = std::make_shared<Store>();
    store->path = resolved;
    store->save_delay = save_delay.value();
    if (defaults.value()) store->defaults = *defaults.value();
    // Missing, unreadable or not an object: the store starts from its defaults.
    auto values = read_store_file(resolved, store->defaults);
    store->values = values ? std::move(values).value() : store->defaults;

    // Ids count up from 1, one per load that issues a new id.
    const auto rid = next_rid_++;
    stores_by_path_[resolved] = store;
    stores_by_rid_[rid] = store;
    rid_by_path_[resolved] = rid;
    return CommandAnswer::json(rid);
}

// Holds the service lock only to find the store and then the store's lock to read, never both at
// once. With no open store the file is read without defaults, so a key present only in the
// defaults reads as null.
nlohmann::json SettingsStoreService::peek(const std::string& path, const std::string& key) {
    const auto resolved = resolve(path);
    StorePointer open;
    {
        std::lock_guard lock(mutex_);
        if (const auto found = stores_by_path_.find(resolved); found != stores_by_path_.end()) open = found->second;
    }
    const auto value_in = [&key](const nlohmann::json& values) -> nlohmann::json {
        const auto found = values.find(key);
        return found == values.end() ? nullptr : *found;
    };
    if (open) {
        std::lock_guard lock(open->mutex);
        return value_in(open->values);
    }
    auto values = read_store_file(resolved, nlohmann::json::object());
    return values ? value_in(values.value()) : nullptr;
}

// Answers the id now linked to the path, or null when the store was never loaded or its id was
// closed.
Result<CommandAnswer> SettingsStoreService::get_store(const CommandRequest& request) {
    auto path = required_arg<std::string>(request, "path");
    if (!path) return path.error();
    std::lock_guard lock(mutex_);
    const auto rid = rid_by_path_.find(resolve(path.value()));
    return rid == rid_by_path_.end() ? CommandAnswer::null() : CommandAnswer::json(rid->second);
}

// Target holds a shared pointer, so the store stays alive through the operation even if
// close_resource drops its id meanwhile.
Result<SettingsStoreService::Target> SettingsStoreService::target_of(const CommandRequest& request) {
    auto rid = required_arg<std::uint32_t>(request, "rid");
    if (!rid) return rid.error();
    std::lock_guard lock(mutex_);
    const auto found = stores_by_rid_.find(rid.value());
    if (found == stores_by_rid_.end()) return make_error("resource id " + std::to_string(rid.value()) + " is invalid");
    return Target{found->second, rid.value()};
}

Result<void> SettingsStoreService::close_resource(std::uint32_t rid) {
    std::lock_guard lock(mutex_);
    const auto found = stores_by_rid_.find(rid);
    if (found == stores_by_rid_.end()) return make_error("resource id " + std::to_string(rid) + " is invalid");
    // The path's link is dropped only when it names this id; stores_by_path_ keeps the store, so a
    // later load of the path reuses it as it is.
    if (const auto current = rid_by_path_.find(found->second->path); current != rid_by_path_.end() && current->second == rid)
        rid_by_path_.erase(current);
    stores_by_rid_.erase(found);
    return {};
}

Result<CommandAnswer> SettingsStoreService::get(const Target& target, const CommandRequest& request) {
    auto key = required_arg<std::string>(request, "key");
    if (!key) return key.error();
    auto& store = *target.store;
    std::lock_guard lock(store.mutex);
    const auto found = store.values.find(key.value());
    // [value, true] or [null, false], so a stored null can be told apart from a missing key.
    if (found == store.values.end()) return CommandAnswer::json(nlohmann::json::array({nullptr, false}));
    return CommandAnswer::json(nlohmann::json::array({*found, true}));
}

Result<CommandAnswer> SettingsStoreService::set(const Target& target, const CommandRequest& request) {
    auto key = required_arg<std::string>(request, "key");
    if (!key) return key.error();
    // null is a value like any other here, so the generic reader (which takes null for absent)
    // does not serve.
    if (!request.args.contains("value")) return make_error("command set missing required key value");
    const auto& value = request.args["value"];
    {
        std::lock_guard lock(target.store->mutex);
        target.store->values[key.value()] = value;
        changed(target.store);
    }
    // The event is sent after the store's lock has been let go.
    emit_change(target, key.value(), value, true);
    return CommandAnswer::null();
}

Result<CommandAnswer> SettingsStoreService::remove(const Target& target, const CommandRequest& request) {
    auto key = required_arg<std::string>(request, "key");
    if (!key) return key.error();
    bool existed = false;
    {
        std::lock_guard lock(target.store->mutex);
        existed = target.store->values.erase(key.value()) > 0;
        if (existed) changed(target.store);
    }
    // An absent key brings no event and no save; the answer reports whether it existed.
    if (existed) emit_change(target, key.value(), nullptr, false);
    return CommandAnswer::json(existed);
}

Result<CommandAnswer> SettingsStoreService::has(const Target& target, const CommandRequest& request) {
    auto key = required_arg<std::string>(request, "key");
    if (!key) return key.error();
    std::lock_guard lock(target.store->mutex);
    return CommandAnswer::json(target.store->values.contains(key.value()));
}

Result<CommandAnswer> SettingsStoreService::keys(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    return CommandAnswer::json(key_list(target.store->values));
}

// In key order, the same order as keys, so the two arrays line up by index.
Result<CommandAnswer> SettingsStoreService::values(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    auto values = nlohmann::json::array();
    for (const auto& item : target.store->values.items()) values.push_back(item.value());
    return CommandAnswer::json(std::move(values));
}

Result<CommandAnswer> SettingsStoreService::entries(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    auto entries = nlohmann::json::array();
    for (const auto& item : target.store->values.items()) entries.push_back(nlohmann::json::array({item.key(), item.value()}));
    return CommandAnswer::json(std::move(entries));
}

Result<CommandAnswer> SettingsStoreService::length(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    return CommandAnswer::json(target.store->values.size());
}

// clear and reset change the store and schedule its save but send no change event.
Result<CommandAnswer> SettingsStoreService::clear(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    target.store->values = nlohmann::json::object();
    changed(target.store);
    return CommandAnswer::null();
}

// Back to the defaults given at load, the empty object when none were given.
Result<CommandAnswer> SettingsStoreService::reset(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    target.store->values = target.store->defaults;
    changed(target.store);
    return CommandAnswer::null();
}

Result<CommandAnswer> SettingsStoreService::reload(const Target& target, const CommandRequest&) {
    auto& store = *target.store;
    std::lock_guard lock(store.mutex);
    auto values = read_store_file(store.path, store.defaults);
    // On failure the values in memory stay as they were, unlike load, which falls back to the
    // defaults.
    if (!values) return make_error("failed to reload store " + store.path + ": " + values.error().message);
    store.values = std::move(values).value();
    // The store now matches the file, so the pending save is cancelled, and the generation bump
    // makes a timed save that is already waiting on the lock find a mismatch and return.
    store.changed = false;
    cancel_pending_save(store, scheduler_);
    ++store.generation;
    return CommandAnswer::null();
}

// Writes even when nothing changed; the pending timed save is cancelled first so it does not
// repeat the write.
Result<CommandAnswer> SettingsStoreService::save(const Target& target, const CommandRequest&) {
    std::lock_guard lock(target.store->mutex);
    cancel_pending_save(*target.store, scheduler_);
    if (auto saved = write_store(*target.store); !saved)
        return make_error("failed to save store " + target.store->path + ": " + saved.error().message);
    return CommandAnswer::null();
}

void SettingsStoreService::changed(const StorePointer& store) {
    store->changed = true;
    const auto generation = ++store->generation;
    cancel_pending_save(*store, scheduler_);
    // Without autoSave nothing is scheduled and the change waits for save or save_at_exit.
    if (!store->save_delay) return;
    // The task holds the store, not the service: it may run while the program shuts down.
    store->pending_save = scheduler_.schedule_after(*store->save_delay, [store, generation] {
        std::lock_guard lock(store->mutex);
        // A change after this timer was set has restarted the quiet period; its own timer saves.
        if (store->generation != generation || !store->changed) return;
        store->pending_save = 0;
        // The timed save's failures are dropped: the change stays in memory for the next save.
        (void)write_store(*store);
    });
}

void SettingsStoreService::emit_change(const Target& target, const std::string& key, const nlohmann::json& value,
                                       bool exists) {
    // Nobody listens to this event today, so a failure to deliver it is dropped.
    (void)native_.emit("store://change", {{"path", target.store->path},
                                          {"resourceId", target.rid},
                                          {"key", key},
                                          {"value", value},
                                          {"exists", exists}});
}

void SettingsStoreService::save_at_exit() {
    std::vector<StorePointer> stores;
    {
        std::lock_guard lock(mutex_);
        // The stores are copied out under the service lock so the file writes run without holding
        // it.
        for (const auto& [path, store] : stores_by_path_) stores.push_back(store);
    }
    for (const auto& store : stores) {
        std::lock_guard lock(store->mutex);
        // Cancelled first so a timed save cannot run alongside the final write.
        cancel_pending_save(*store, scheduler_);
        if (!store->changed) continue;
        // A failure here can only be logged; no later save will come.
        if (auto saved = write_store(*store); !saved)
            logger_.log(LogLevel::error, store_target,
                        "failed to save store " + store->path + " with error " + saved.error().message);
    }
}

}  // namespace shell
