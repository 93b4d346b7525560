#include "link_click_script.h"

namespace shell {

// A failed post is swallowed, since the default navigation is already cancelled by then.
const std::string_view link_click_script = R"js((() => {
  const schemes = ["http:", "https:", "mailto:", "tel:"];
  const command = "ipc://localhost/" + encodeURIComponent("plugin:opener|open_url");
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find(
      (node) => typeof node.nodeName === "string" && node.nodeName.toUpperCase() === "A",
    );
    if (!anchor || !anchor.href) return;
    if (anchor.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(anchor.href);
    } catch {
      return;
    }
    if (!schemes.includes(url.protocol)) return;
    event.preventDefault();
    fetch(command, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ url: url.href }),
    }).catch(() => {});
  });
})();
)js";

}  // namespace shell
