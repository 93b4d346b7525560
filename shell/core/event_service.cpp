/*
 * Implements the event commands. Listen and unlisten keep a mutex-guarded table of listener ids
 * per event name. Emit and emit_to pass the payload to the native side. Every command first checks
 * the event name through event_arg, and emit_to sends only when its target is "Any" or a
 * configured window label.
 */
#include "event_service.h"

#include <algorithm>
#include <cctype>

#include "arguments.h"

namespace shell {

bool is_valid_event_name(std::string_view name) {
    // Casting to unsigned char keeps std::isalnum defined for bytes above 0x7f.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
}

void EventService::register_commands(CommandRegistry& registry) {
    registry.add("event", "listen", [this](const CommandRequest& request) { return listen(request); });
    registry.add("event", "unlisten", [this](const CommandRequest& request) { return unlisten(request); });
    registry.add("event", "emit", [this](const CommandRequest& request) { return emit(request); });
    registry.add("event", "emit_to", [this](const CommandRequest& request) { return emit_to(request); });
}

Result<std::string> EventService::event_arg(const CommandRequest& request) const {
    auto event = required_arg<std::string>(request, "event");
    if (!event) return event;
    if (!is_valid_event_name(event.value()))
        return make_error("invalid args `event` for command `" + command_name(request.key) +
                          "`: event names may hold only alphanumeric characters, `-`, `/`, `:` and `_`");
    return event;
}

Result<CommandAnswer> EventService::listen(const CommandRequest& request) {
    auto event = event_arg(request);
    if (!event) return event.error();
    std::lock_guard lock(mutex_);
    // Ids come from one counter shared across all event names, starting at 1. The caller later
    // passes this id as eventId to unlisten.
    const auto id = next_id_++;
    listeners_[event.value()][id] = request.window_label;
    return CommandAnswer::json(id);
}

Result<CommandAnswer> EventService::unlisten(const CommandRequest& request) {
    auto event = event_arg(request);
    if (!event) return event.error();
    auto id = required_arg<std::uint32_t>(request, "eventId");
    if (!id) return id.error();
    std::lock_guard lock(mutex_);
    if (const auto found = listeners_.find(event.value()); found != listeners_.end()) {
        found->second.erase(id.value());
        // Event entries left empty are dropped, so the table holds only names with listeners; an
        // unknown event or id is not an error.
        if (found->second.empty()) listeners_.erase(found);
    }
    return CommandAnswer::null();
}

Result<EventService::Emission> EventService::emission_of(const CommandRequest& request) const {
    auto event = event_arg(request);
    if (!event) return event.error();
    auto payload = optional_arg<nlohmann::json>(request, "payload");
    if (!payload) return payload.error();
    // An absent or null payload is sent as JSON null.
    return Emission{std::move(event).value(), std::move(payload).value().value_or(nullptr)};
}

Result<CommandAnswer> EventService::emit(const CommandRequest& request) {
    auto emission = emission_of(request);
    if (!emission) return emission.error();
    SHELL_TRY(native_.emit(emission.value().event, emission.value().payload));
    return CommandAnswer::null();
}

Result<CommandAnswer> EventService::emit_to(const CommandRequest& request) {
    auto emission = emission_of(request);
    if (!emission) return emission.error();
    auto target = required_arg<nlohmann::json>(request, "target");
    if (!target) return target.error();
    // A target is a window label, or an object naming one; "Any" reaches every window.
    const auto& value = target.value();
    std::string label;
    if (value.is_string()) label = value.get<std::string>();
    else if (value.is_object() && value.contains("label") && value["label"].is_string()) label = value["label"].get<std::string>();
    // Example: "main" or {"label": "main"} sends when "main" is a configured window; {"kind":
    // "Any"} sends whatever the label.
    const bool any = value.is_object() && value.value("kind", "") == "Any";
    const bool known = std::find(window_labels_.begin(), window_labels_.end(), label) != window_labels_.end();
    // Every web view belongs to one of the configured windows, so the native side's one way of
    // emitting reaches the target; a label of no window reaches nobody.
    if (any || known) SHELL_TRY(native_.emit(emission.value().event, emission.value().payload));
    // A target that matches no window still answers null, not an error.
    return CommandAnswer::null();
}

}  // namespace shell
