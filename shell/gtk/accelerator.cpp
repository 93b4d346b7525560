/*
 * Turns accelerator text from the menu model into a GDK key value and modifier mask, and turns key
 * presses into the same form, so a press and a menu item's accelerator match when the two structs
 * are equal. The text is split on '+'. Every part but the last must name a modifier, in any letter
 * case. The last part names the key and is resolved through one of three routes: a single
 * character, a table of aliases, or GDK's own key names. Keys are lowered on both sides, so letter
 * case never keeps a press from matching.
 */
#include "shell/gtk/accelerator.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace shell::gtk {
namespace {

// Lowers byte by byte in ASCII; the cast to unsigned char keeps bytes above 127 out of the
// negative range that std::tolower does not accept.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

// Expects an already lowered name and matches it exactly. An unknown name gives nothing, which
// makes the whole accelerator fail to parse.
std::optional<GdkModifierType> modifier_named(const std::string& name) {
    // Command means Control here, as it does on every desktop but Apple's.
    static const std::array<std::pair<const char*, GdkModifierType>, 10> modifiers{{
        {"cmdorctrl", GDK_CONTROL_MASK},
        {"commandorcontrol", GDK_CONTROL_MASK},
        {"cmd", GDK_CONTROL_MASK},
        {"command", GDK_CONTROL_MASK},
        {"ctrl", GDK_CONTROL_MASK},
        {"control", GDK_CONTROL_MASK},
        {"shift", GDK_SHIFT_MASK},
        {"alt", GDK_MOD1_MASK},
        {"option", GDK_MOD1_MASK},
        {"super", GDK_SUPER_MASK},
    }};
    for (const auto& [known, mask] : modifiers)
        if (name == known) return mask;
    return std::nullopt;
}

// Returns 0 when no key matches, and the caller treats 0 as failure.
guint key_named(std::string_view name) {
    if (name.empty()) return 0;
    // A single character is taken as its Unicode key value and then lowered, so "N" and "n" both
    // give the key for n.
    if (name.size() == 1) return gdk_keyval_to_lower(gdk_unicode_to_keyval(static_cast<unsigned char>(name[0])));
    static const std::array<std::pair<const char*, const char*>, 16> aliases{{
        {"plus", "plus"},         {"minus", "minus"},     {"comma", "comma"},     {"period", "period"},
        {"space", "space"},       {"enter", "Return"},    {"return", "Return"},   {"escape", "Escape"},
        {"esc", "Escape"},        {"backspace", "BackSpace"}, {"delete", "Delete"}, {"tab", "Tab"},
        {"pageup", "Page_Up"},    {"pagedown", "Page_Down"}, {"insert", "Insert"}, {"home", "Home"},
    }};
    const auto lowered = lower(name);
    for (const auto& [alias, gdk_name] : aliases)
        if (lowered == alias) return gdk_keyval_from_name(gdk_name);
    // F1..F24, arrows ("Up") and End are GDK's own names once capitalised.
    std::string gdk_name = lowered;
    // Capitalises only the first letter: "f5" becomes "F5" and "pagedown" would become "Pagedown",
    // which is why the page keys are in the alias table.
    gdk_name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(gdk_name[0])));
    const guint key = gdk_keyval_from_name(gdk_name.c_str());
    // GDK answers an unknown name with VoidSymbol; that answer is turned into 0.
    return key == GDK_KEY_VoidSymbol ? 0 : gdk_keyval_to_lower(key);
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The `<=` lets the loop run once more after a trailing '+', so "Ctrl+" yields "Ctrl" and an
    // empty key, and the empty key fails.
    while (start <= text.size()) {
        auto plus = text.find('+', start);
        // A "+" right after a separator (or alone) is the key itself: "CmdOrCtrl++".
        if (plus == start && plus != std::string_view::npos && plus + 1 == text.size()) {
            // For "CmdOrCtrl++", the first pass takes "CmdOrCtrl" and starts at the last
            // character. There the next '+' lies at the start and ends the text, so it becomes the
            // key.
            parts.push_back(text.substr(plus, 1));
            break;
        }
        if (plus == std::string_view::npos) {
            parts.push_back(text.substr(start));
            break;
        }
        parts.push_back(text.substr(start, plus - start));
        start = plus + 1;
    }
    Accelerator accelerator;
    // A repeated modifier, as in "Ctrl+Control+S", only ORs the same bit in again.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto modifier = modifier_named(lower(parts[i]));
        if (!modifier) return std::nullopt;
        accelerator.modifiers = static_cast<GdkModifierType>(accelerator.modifiers | *modifier);
    }
    accelerator.key = key_named(parts.back());
    if (accelerator.key == 0) return std::nullopt;
    return accelerator;
}

// Shift+a arrives as keyval 'A' with the Shift bit set; lowering gives 'a' with Shift, equal to
// what "Shift+A" parses to. Lock bits such as Caps Lock are masked out.
Accelerator accelerator_of(const GdkEventKey& event) {
    Accelerator accelerator;
    accelerator.key = gdk_keyval_to_lower(event.keyval);
    accelerator.modifiers =
        static_cast<GdkModifierType>(event.state & gtk_accelerator_get_default_mod_mask() &
                                     (GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK));
    return accelerator;
}

}  // namespace shell::gtk
