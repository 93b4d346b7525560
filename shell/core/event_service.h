#pragma once
// plugin:event: the interface's listeners, and events it sends to the web views.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "command_registry.h"
#include "platform.h"

namespace shell {

// Event names may hold only letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

class EventService {
public:
    EventService(NativeServices& native, std::vector<std::string> window_labels)
        : native_(native), window_labels_(std::move(window_labels)) {}
    void register_commands(CommandRegistry& registry);

private:
    struct Emission {
        std::string event;
        nlohmann::json payload;
    };
    Result<std::string> event_arg(const CommandRequest& request) const;
    Result<Emission> emission_of(const CommandRequest& request) const;
    Result<CommandAnswer> listen(const CommandRequest& request);
    Result<CommandAnswer> unlisten(const CommandRequest& request);
    Result<CommandAnswer> emit(const CommandRequest& request);
    Result<CommandAnswer> emit_to(const CommandRequest& request);

    NativeServices& native_;
    std::vector<std::string> window_labels_;
    std::mutex mutex_;
    // event name -> listener id -> the listening window
    std::map<std::string, std::map<std::uint32_t, std::string>> listeners_;
    std::uint32_t next_id_{1};
};

}  // namespace shell
