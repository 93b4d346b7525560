#pragma once
// The colour a window and its web view are painted in before the page paints anything: the
// background of the theme the interface last showed, as it left it in the settings store, so that a
// dark interface does not start in a light window.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace shell {

struct Rgb {
    std::uint8_t red{0};
    std::uint8_t green{0};
    std::uint8_t blue{0};
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct WindowBackgroundOptions {
    std::string store_file;                   // the settings store file the interface writes
    std::string key;                          // its member naming the theme ("dark", "light")
    std::map<std::string, Rgb> backgrounds;   // theme -> the page's background in it
    std::string fallback_theme;               // for a missing member, an unknown theme, a damaged file
};

// "#RRGGBB" (either case); nothing for any other text.
std::optional<Rgb> parse_hex_colour(std::string_view text);

// The background for the stored member's value (null when it is absent).
Rgb window_background(const WindowBackgroundOptions& options, const nlohmann::json& stored_theme);

}  // namespace shell
