// The log file's line format and its 40,000-byte limit.
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "shell/core/logger.h"
#include "support/temporary_folder.h"

namespace {

using namespace std::chrono;

// Each test gets a fresh temporary folder. The logger writes into its "logs" subfolder.
class LogFile : public testing::Test {
protected:
    std::string path() const { return folder / "logs/Nimbrel.log"; }
    // The level filter is info, which is why debug and trace records are dropped.
    shell::Result<void> open(shell::Logger& logger) {
        return logger.open(folder / "logs", "Nimbrel.log", shell::LogLevel::info);
    }
    test::TemporaryFolder folder;
};

TEST(LogLine, IsStampedInUtcWithTargetAndLevel) {
    // The stamp shows 07:08:09 despite the 999 ms, so milliseconds are dropped, not rounded.
    const auto when = sys_days{year{2024} / March / 5} + hours{7} + minutes{8} + seconds{9} + milliseconds{999};
    EXPECT_EQ(shell::format_log_line(when, shell::LogLevel::error, "shell::store", "failed to save"),
              "[2024-03-05][07:08:09][shell::store][ERROR] failed to save\n");
    // An empty message still gets the space after the level and the closing newline.
    EXPECT_EQ(shell::format_log_line(when, shell::LogLevel::warn, "t", ""), "[2024-03-05][07:08:09][t][WARN] \n");
}

TEST_F(LogFile, WritesInfoAndAboveOnly) {
    shell::Logger logger;
    ASSERT_TRUE(open(logger).ok());
    logger.log(shell::LogLevel::debug, "t", "dropped");
    logger.log(shell::LogLevel::trace, "t", "dropped");
    logger.log(shell::LogLevel::info, "t", "kept");
    logger.log(shell::LogLevel::error, "t", "kept too");
    const auto text = test::read_file(path());
    // regex_match must cover the whole file, so exactly these two lines must appear, in this
    // order.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[t\]\[INFO\] kept
\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[t\]\[ERROR\] kept too
)"))) << text;
    // Opening a logger that is already open fails.
    EXPECT_FALSE(open(logger).ok());
}

TEST_F(LogFile, AFileJustBelowTheLimitIsKeptUntilTheFirstRecordWouldPassIt) {
    // 39,990 bytes is under the 40,000 limit, so open keeps the file intact. The first record
    // would pass the limit, so the file restarts holding only that record, under 100 bytes.
    test::write_file(path(), std::string(39'990, 'x'));
    shell::Logger logger;
    ASSERT_TRUE(open(logger).ok());
    EXPECT_EQ(std::filesystem::file_size(path()), 39'990u);
    logger.log(shell::LogLevel::info, "t", "first");
    const auto text = test::read_file(path());
    EXPECT_TRUE(text.starts_with("[") && text.ends_with("[t][INFO] first\n")) << text.substr(0, 60);
    EXPECT_LT(text.size(), 100u);
}

TEST_F(LogFile, AFileAtTheLimitIsStartedAfreshAtOpen) {
    // A file exactly at the limit is emptied during open, before any record is written.
    test::write_file(path(), std::string(40'000, 'x'));
    shell::Logger logger;
    ASSERT_TRUE(open(logger).ok());
    EXPECT_EQ(std::filesystem::file_size(path()), 0u);
}

TEST_F(LogFile, GrowsToTheLimitAndNeverKeepsAnOlderFile) {
    shell::Logger logger;
    ASSERT_TRUE(open(logger).ok());
    // Each record is the 88-byte message plus stamp, target and level. 1000 records far exceed
    // 40,000 bytes, so the size must drop at least once.
    const std::string message(88, 'm');
    std::uintmax_t largest = 0;
    bool started_afresh = false;
    for (int i = 0; i < 1000; ++i) {
        logger.log(shell::LogLevel::info, "t", message);
        const auto size = std::filesystem::file_size(path());
        started_afresh = started_afresh || size < largest;
        largest = std::max(largest, size);
    }
    EXPECT_TRUE(started_afresh);
    // The size never passes the limit, and the folder holds only one entry, so no rotated copy is
    // kept.
    EXPECT_LE(largest, shell::log_size_limit);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "logs"), {}), 1);
}

// 4 threads of 50 records make the 200 lines counted below.
TEST_F(LogFile, RecordsFromManyThreadsStayWhole) {
    shell::Logger logger;
    ASSERT_TRUE(open(logger).ok());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&logger, t] {
            // 'a' + t gives each thread its own letter from a to d.
            for (int i = 0; i < 50; ++i) logger.log(shell::LogLevel::info, "thread" + std::to_string(t), std::string(40, 'a' + t));
        });
    for (auto& thread : threads) thread.join();
    std::istringstream lines(test::read_file(path()));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[[^\]]+\]\[[^\]]+\]\[thread(\d)\]\[INFO\] ([a-d])\2{39})"))) << line;
    EXPECT_EQ(count, 200);
}

TEST_F(LogFile, AFolderThatCannotBeCreatedFailsTheRegistration) {
    // A regular file at the folder's path makes creating the folder fail. The error message must
    // start with the given prefix.
    test::write_file(folder / "logs", "a file where the folder belongs");
    shell::Logger logger;
    const auto opened = open(logger);
    ASSERT_FALSE(opened.ok());
    EXPECT_TRUE(opened.error().message.starts_with("failed to create the log folder ")) << opened.error().message;
}

}  // namespace
