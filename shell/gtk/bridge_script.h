#pragma once
// The script the host puts into pages of the asset origin before their own scripts run: it gives
// the host a way to hand events to the page.
#include <string>

#include <nlohmann/json.hpp>

namespace shell::gtk {

// Defines window.__nimbrelEmit(eventName, payloadJson), which re-dispatches the event on window as
// "nimbrel-bridge-event" with detail {event, payload}.
extern const char* const kBridgeScript;

// The call that delivers one event to a page that has the bridge script (and does nothing in one
// that has not).
std::string emit_call(const std::string& event, const nlohmann::json& payload);

}  // namespace shell::gtk
