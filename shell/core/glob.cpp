#include "glob.h"

#include <vector>

namespace shell {

namespace {

class Matcher {
public:
    Matcher(std::string_view pattern, std::string_view text, SeparatorRule rule)
        : pattern_(pattern), text_(text), rule_(rule),
          memo_((pattern.size() + 1) * (text.size() + 1), unknown) {}

    bool matches(std::size_t p, std::size_t t) {
        auto& slot = memo_[p * (text_.size() + 1) + t];
        if (slot == unknown) slot = compute(p, t) ? yes : no;
        return slot == yes;
    }

private:
    enum : char { unknown, yes, no };

    bool crosses(char c) const { return rule_ == SeparatorRule::ordinary || c != '/'; }

    bool compute(std::size_t p, std::size_t t) {
        if (p == pattern_.size()) return t == text_.size();
        const char c = pattern_[p];
        if (c == '*') {
            const bool double_star = p + 1 < pattern_.size() && pattern_[p + 1] == '*';
            const std::size_t rest = double_star ? p + 2 : p + 1;
            if (matches(rest, t)) return true;
            if (t < text_.size() && (double_star || crosses(text_[t]))) return matches(p, t + 1);
            return false;
        }
        if (t == text_.size()) return false;
        if (c == '?') return crosses(text_[t]) && matches(p + 1, t + 1);
        return c == text_[t] && matches(p + 1, t + 1);
    }

    std::string_view pattern_;
    std::string_view text_;
    SeparatorRule rule_;
    std::vector<char> memo_;
};

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text, SeparatorRule rule) {
    return Matcher(pattern, text, rule).matches(0, 0);
}

}  // namespace shell
