/*
 * Builds the decision and its log line each time the page process ends. ended keeps a sliding
 * window of recent reload times and stops reloading once that window is full.
 */
#include "page_restarts.h"

namespace shell {
namespace {

const char* description(PageProcessEnd how) {
    switch (how) {
        case PageProcessEnd::crashed: return "crashed";
        case PageProcessEnd::exceeded_memory_limit: return "was stopped for exceeding its memory limit";
        case PageProcessEnd::terminated_by_api: return "was ended by the program";
    }
    return "ended";
}

std::string period_text(std::chrono::steady_clock::duration period) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period).count();
    if (seconds == 60) return "a minute";
    return std::to_string(seconds) + " seconds";
}

}  // namespace

// Example with 3 reloads in 60 s: endings at 0, 10 and 20 s reload. One at 30 s gets the error
// page and is not recorded. One at 61 s first drops the 0 s entry (61 - 0 >= 60), then reloads as
// restart 3.
PageRestartDecision PageRestarts::ended(PageProcessEnd how, Clock::time_point now) {
    while (!restarts_.empty() && now - restarts_.front() >= period_) restarts_.pop_front();
    const std::string what = std::string("the web page's process ") + description(how);
    if (restarts_.size() >= most_restarts_) {
        return {PageRecovery::show_error_page,
                what + " again after " + std::to_string(restarts_.size()) + " restarts within " + period_text(period_) +
                    "; showing an error page instead of the interface"};
    }
    restarts_.push_back(now);
    return {PageRecovery::reload, what + "; loading the interface again (restart " + std::to_string(restarts_.size()) +
                                      " of at most " + std::to_string(most_restarts_) + " within " +
                                      period_text(period_) + ")"};
}

}  // namespace shell
