#pragma once
// plugin:store: small JSON key-value files in the user's configuration folder.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "command_registry.h"
#include "logger.h"
#include "platform.h"
#include "scheduler.h"

namespace shell {

inline constexpr std::chrono::milliseconds default_store_save_delay{100};
inline constexpr std::chrono::milliseconds longest_store_save_delay{24 * 60 * 60 * 1000};

class SettingsStoreService {
public:
    SettingsStoreService(std::string config_dir, Scheduler& scheduler, NativeServices& native, Logger& logger);
    void register_commands(CommandRegistry& registry);

    // plugin:resources|close: forgets the handle; the store itself stays open until exit.
    Result<void> close_resource(std::uint32_t rid);

    // Saves every store changed since it was last written, so that a file that could not be read
    // at load is never replaced with an empty store merely because the program ended.
    void save_at_exit();

    // What a key of the store at `path` holds now, as a page that opened it would read it (null
    // when it holds nothing): the open store's value, or else the file's.
    nlohmann::json peek(const std::string& path, const std::string& key);

private:
    struct Store;
    using StorePointer = std::shared_ptr<Store>;

    Result<CommandAnswer> load(const CommandRequest& request);
    Result<CommandAnswer> get_store(const CommandRequest& request);
    std::string resolve(const std::string& path) const;

    // One store operation, after the registry found the store of the request's rid.
    struct Target {
        StorePointer store;
        std::uint32_t rid;
    };
    Result<CommandAnswer> get(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> set(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> remove(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> has(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> keys(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> values(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> entries(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> length(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> clear(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> reset(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> reload(const Target& target, const CommandRequest& request);
    Result<CommandAnswer> save(const Target& target, const CommandRequest& request);

    Result<Target> target_of(const CommandRequest& request);
    // After a change, with the store's lock held: restarts the store's quiet-period timer.
    void changed(const StorePointer& store);
    void emit_change(const Target& target, const std::string& key, const nlohmann::json& value, bool exists);

    std::string config_dir_;
    Scheduler& scheduler_;
    NativeServices& native_;
    Logger& logger_;

    std::mutex mutex_;
    std::map<std::string, StorePointer> stores_by_path_;
    std::map<std::uint32_t, StorePointer> stores_by_rid_;
    std::map<std::string, std::uint32_t> rid_by_path_;
    std::uint32_t next_rid_{1};
};

}  // namespace shell
