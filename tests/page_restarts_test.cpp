// When the page's process ends: reloads while it ends seldom, an error page once it keeps ending.
#include <gtest/gtest.h>

#include "shell/core/page_restarts.h"

namespace {

using shell::PageProcessEnd;
using shell::PageRecovery;
using shell::PageRestarts;
using namespace std::chrono_literals;

TEST(PageRestarts, ReloadsUpToTheAllowanceWithinThePeriodThenShowsTheErrorPage) {
    PageRestarts restarts(3, 60s);
    const auto start = PageRestarts::Clock::time_point{} + 1h;
    // Each row: seconds after the start, what the host does.
    const std::pair<int, PageRecovery> endings[]{
        {0, PageRecovery::reload},           {5, PageRecovery::reload},
        {10, PageRecovery::reload},          {20, PageRecovery::show_error_page},
        // Still three reloads in the last minute: the error page again, and it counts for nothing.
        {59, PageRecovery::show_error_page},
        // The first reload has left the minute: one more is allowed, then the window is full again.
        {60, PageRecovery::reload},          {61, PageRecovery::show_error_page},
        // A long quiet spell gives the whole allowance back.
        {500, PageRecovery::reload},         {501, PageRecovery::reload},
        {502, PageRecovery::reload},         {503, PageRecovery::show_error_page},
    };
    for (const auto& [seconds, expected] : endings)
        EXPECT_EQ(restarts.ended(PageProcessEnd::crashed, start + std::chrono::seconds(seconds)).recovery, expected)
            << "at " << seconds << " s";
}

TEST(PageRestarts, ARetryFromTheErrorPageStartsAfresh) {
    PageRestarts restarts(1, 60s);
    const auto now = PageRestarts::Clock::time_point{} + 1h;
    EXPECT_EQ(restarts.ended(PageProcessEnd::crashed, now).recovery, PageRecovery::reload);
    EXPECT_EQ(restarts.ended(PageProcessEnd::crashed, now + 1s).recovery, PageRecovery::show_error_page);
    restarts.reset();
    EXPECT_EQ(restarts.ended(PageProcessEnd::crashed, now + 2s).recovery, PageRecovery::reload);
}

TEST(PageRestarts, SaysInOneLineHowTheProcessEndedAndWhatComesNext) {
    PageRestarts restarts(shell::default_most_page_restarts, shell::default_page_restart_period);
    const auto now = PageRestarts::Clock::time_point{} + 1h;
    EXPECT_EQ(restarts.ended(PageProcessEnd::crashed, now).log_message,
              "the web page's process crashed; loading the interface again (restart 1 of at most 3 within a minute)");
    EXPECT_EQ(restarts.ended(PageProcessEnd::exceeded_memory_limit, now).log_message,
              "the web page's process was stopped for exceeding its memory limit; loading the interface again "
              "(restart 2 of at most 3 within a minute)");
    (void)restarts.ended(PageProcessEnd::crashed, now);
    const auto last = restarts.ended(PageProcessEnd::terminated_by_api, now);
    EXPECT_EQ(last.log_message,
              "the web page's process was ended by the program again after 3 restarts within a minute; showing an "
              "error page instead of the interface");
    EXPECT_EQ(last.log_message.find('\n'), std::string::npos);
}

}  // namespace
