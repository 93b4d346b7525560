/*
 * Parses JSON text from outside only after a cheap scan confirms its array and object nesting
 * stays within max_json_depth. It then parses without exceptions, turning a parse failure into an
 * error.
 */
#include "bounded_json.h"

#include <string>

namespace shell {

namespace {

// One pass over the text, before the parser builds anything: brackets inside strings do not count.
bool nested_deeper_than(std::string_view text, std::size_t bound) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        if (in_string) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                in_string = false;
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Counting on each opener means "[[[" with bound 2 is refused at the third bracket;
            // the depth > 0 guard keeps stray closers from underflowing.
            if (++depth > bound) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

Result<nlohmann::json> parse_bounded_json(std::string_view text) {
    if (nested_deeper_than(text, max_json_depth))
        return make_error("nested deeper than " + std::to_string(max_json_depth) + " levels");
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_discarded()) return make_error("not valid JSON");
    return Result<nlohmann::json>(std::move(parsed));
}

}  // namespace shell
