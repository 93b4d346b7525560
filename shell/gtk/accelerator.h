#pragma once
// Accelerators in the menu model's notation ("CmdOrCtrl+N", "Alt+F4") as GDK keys.
#include <gdk/gdk.h>

#include <optional>
#include <string_view>

namespace shell::gtk {

struct Accelerator {
    guint key{0};  // lower-case key value
    GdkModifierType modifiers{static_cast<GdkModifierType>(0)};

    bool operator==(const Accelerator&) const = default;
};

// Nothing for an empty or unknown accelerator.
std::optional<Accelerator> parse_accelerator(std::string_view text);

// The accelerator a key press spells, with only the modifiers that accelerators use.
Accelerator accelerator_of(const GdkEventKey& event);

}  // namespace shell::gtk
