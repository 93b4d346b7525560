/*
 * Parses "#RRGGBB" colours and picks a window's first background from the stored theme name,
 * falling back to the configured theme and then to white.
 */
#include "window_background.h"

#include <charconv>

namespace shell {

std::optional<Rgb> parse_hex_colour(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    std::uint8_t parts[3]{};
    for (std::size_t i = 0; i < 3; ++i) {
        const char* begin = text.data() + 1 + 2 * i;
        // Base 16 reads either case; the end check refuses a pair where parsing stops early, as at
        // the "G" of "#0G0000".
        const auto [end, error] = std::from_chars(begin, begin + 2, parts[i], 16);
        if (error != std::errc() || end != begin + 2) return std::nullopt;
    }
    return Rgb{parts[0], parts[1], parts[2]};
}

Rgb window_background(const WindowBackgroundOptions& options, const nlohmann::json& stored_theme) {
    if (stored_theme.is_string())
        if (const auto found = options.backgrounds.find(stored_theme.get<std::string>()); found != options.backgrounds.end())
            return found->second;
    const auto fallback = options.backgrounds.find(options.fallback_theme);
    // White when even the fallback theme has no entry.
    return fallback == options.backgrounds.end() ? Rgb{255, 255, 255} : fallback->second;
}

}  // namespace shell
