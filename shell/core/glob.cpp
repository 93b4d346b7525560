#include "glob.h"

#include <vector>

namespace shell {

namespace {

bool crosses(char c, SeparatorRule rule) { return rule == SeparatorRule::ordinary || c != '/'; }

}  // namespace

// Whether pattern[p..] matches text[t..], filled in for every p from the pattern's end back to its
// start, one row of all t at a time. A row needs only the next one or two rows ("**" skips two
// characters), so memory stays linear in the text, and nothing recurses: paths and addresses of
// any length are matched without touching the stack.
bool glob_match(std::string_view pattern, std::string_view text, SeparatorRule rule) {
    const std::size_t text_size = text.size();
    // Row p + 1, row p + 2, and the row being filled.
    std::vector<char> next(text_size + 1, 0);
    std::vector<char> after_next(text_size + 1, 0);
    std::vector<char> row(text_size + 1, 0);
    // The row past the pattern's end: only the empty rest of the text matches.
    next[text_size] = 1;
    for (std::size_t p = pattern.size(); p-- > 0;) {
        const char c = pattern[p];
        const bool double_star = c == '*' && p + 1 < pattern.size() && pattern[p + 1] == '*';
        const std::vector<char>& rest = double_star ? after_next : next;
        for (std::size_t t = text_size + 1; t-- > 0;) {
            bool matched = false;
            if (c == '*') {
                matched = rest[t] != 0 ||
                          (t < text_size && (double_star || crosses(text[t], rule)) && row[t + 1] != 0);
            } else if (t < text_size) {
                const bool one = c == '?' ? crosses(text[t], rule) : c == text[t];
                matched = one && next[t + 1] != 0;
            }
            row[t] = matched ? 1 : 0;
        }
        after_next.swap(next);
        next.swap(row);
    }
    return next[0] != 0;
}

}  // namespace shell
