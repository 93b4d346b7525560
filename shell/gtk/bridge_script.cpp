/*
 * Provides the page-side script that defines window.__nimbrelEmit, and builds the JavaScript call
 * text that hands one event and its JSON payload to that function.
 */
#include "shell/gtk/bridge_script.h"

namespace shell::gtk {

// The early return keeps a second injection from redefining the function.
const char* const kBridgeScript = R"js((() => {
  if (typeof window.__nimbrelEmit === "function") return;
  Object.defineProperty(window, "__nimbrelEmit", {
    value(event, payloadJson) {
      let payload = null;
      try {
        payload = JSON.parse(payloadJson);
      } catch (error) {
        console.error("[bridge] event " + event + " carried a payload that is not JSON", error);
        return;
      }
      window.dispatchEvent(new CustomEvent("nimbrel-bridge-event", { detail: { event, payload } }));
    },
  });
})();
)js";

std::string emit_call(const std::string& event, const nlohmann::json& payload) {
    const auto replace = nlohmann::json::error_handler_t::replace;
    // Both arguments travel as JSON string literals, which are valid JavaScript string literals.
    const auto event_literal = nlohmann::json(event).dump(-1, ' ', false, replace);
    // The payload is dumped, and then that dump is encoded again as a string literal. The event
    // "saved" with {"a":1} gives window.__nimbrelEmit("saved", "{\"a\":1}").
    const auto payload_literal = nlohmann::json(payload.dump(-1, ' ', false, replace)).dump(-1, ' ', false, replace);
    return "typeof window.__nimbrelEmit === \"function\" && window.__nimbrelEmit(" + event_literal + ", " +
           payload_literal + ");";
}

}  // namespace shell::gtk
