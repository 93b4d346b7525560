#pragma once
// What the host does when the web engine's page process ends under the interface: it loads the
// interface again, once per ending, until the process ends too often in a short time; then it shows
// a plain error page rather than restart a page that keeps taking its process down.
#include <chrono>
#include <cstddef>
#include <deque>
#include <string>

namespace shell {

enum class PageProcessEnd { crashed, exceeded_memory_limit, terminated_by_api };

enum class PageRecovery { reload, show_error_page };

struct PageRestartDecision {
    PageRecovery recovery;
    std::string log_message;  // one line for the log, saying why and what comes next
};

class PageRestarts {
public:
    using Clock = std::chrono::steady_clock;

    // `most_restarts` reloads within any `period`; the next ending within it gets the error page.
    PageRestarts(std::size_t most_restarts, Clock::duration period)
        : most_restarts_(most_restarts), period_(period) {}

    PageRestartDecision ended(PageProcessEnd how, Clock::time_point now);

    // The user asked for the interface again from the error page: it gets a full allowance.
    void reset() { restarts_.clear(); }

private:
    std::size_t most_restarts_;
    Clock::duration period_;
    std::deque<Clock::time_point> restarts_;  // the reloads still within the period, oldest first
};

// Three reloads a minute: enough for a rare crash (or a few in a row), never a loop the user
// watches for long.
inline constexpr std::size_t default_most_page_restarts = 3;
inline constexpr std::chrono::seconds default_page_restart_period{60};

}  // namespace shell
