// Where the window was and how large: recorded while it lives, written at exit, restored at the
// next start.
#include <gtest/gtest.h>

#include "shell/core/window_state.h"
#include "support/fakes.h"
#include "support/temporary_folder.h"

namespace {

using nlohmann::json;

// Each test gets its own folder and a window in the default state: 1024x768 at 128,16 on one
// 1280x800 monitor.
class WindowStateFile : public testing::Test {
protected:
    std::string path() const { return folder / "config/.window-state.json"; }
    void save(const shell::WindowState& state) {
        test::write_file(path(), shell::serialize_window_states({{"main", state}}));
    }
    // A fresh service that has read the file, as at the start of a run.
    shell::WindowStateService& start() {
        // Replaces any earlier service, so a second start in one test reads what the first run
        // wrote, as the next run would.
        service = std::make_unique<shell::WindowStateService>(path(), shell::WindowStateOptions{});
        service->read();
        return *service;
    }

    test::TemporaryFolder folder;
    test::FakeWindow window;
    std::unique_ptr<shell::WindowStateService> service;
};

// Lies on the default monitor. prev_x and prev_y differ from x and y so tests can tell which pair
// was used.
const shell::WindowState normal{.width = 900, .height = 700, .x = 100, .y = 50, .prev_x = 90, .prev_y = 40};

// With no file, restore only shows the window. After the move, the recorded position is 200,120
// and prev keeps the earlier 128,16.
TEST_F(WindowStateFile, FirstStartRecordsTheWindowAndWritesItAtExit) {
    auto& states = start();
    states.restore(window, true);
    EXPECT_EQ(window.calls, std::vector<std::string>{"show_and_focus"});
    window.position = {200, 120};
    states.moved(window);
    states.write({&window});
    EXPECT_EQ(test::read_file(path()),
              "{\n  \"main\": {\n    \"width\": 1024,\n    \"height\": 768,\n    \"x\": 200,\n    \"y\": 120,\n"
              "    \"prev_x\": 128,\n    \"prev_y\": 16,\n    \"maximized\": false,\n    \"visible\": true,\n"
              "    \"decorated\": true,\n    \"fullscreen\": false\n  }\n}");
}

// Expected order: decoration, position, size, fullscreen, then show.
TEST_F(WindowStateFile, RestoresInItsOrderWhenTheWindowLiesOnAMonitor) {
    save(normal);
    start().restore(window, true);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_decorated", "set_outer_position 100,50",
                                                      "set_inner_size 900x700", "set_fullscreen false",
                                                      "show_and_focus"}));
}

// x 2000 is past the 1280-wide monitor, so the position step is dropped; maximize comes after the
// size.
TEST_F(WindowStateFile, PositionOffEveryMonitorIsLeftToTheSystem) {
    auto state = normal;
    state.x = 2000;  // the second monitor is gone
    state.maximized = true;
    save(state);
    start().restore(window, true);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_decorated", "set_inner_size 900x700", "maximize",
                                                      "set_fullscreen false", "show_and_focus"}));
}

// While maximized, the move to 0,0 is recorded as x but not as prev, and the 1280x780 size is not
// recorded. The next start places the window at prev 300,200 with 1024x768, then maximizes it.
TEST_F(WindowStateFile, AWindowClosedMaximizedReturnsToItsNormalPlaceThenMaximizes) {
    auto& states = start();
    states.restore(window, true);
    window.position = {300, 200};
    states.moved(window);
    // Maximizing moves the window to the screen's corner.
    window.maximized = true;
    window.position = {0, 0};
    window.size = {1280, 780};
    states.moved(window);
    states.resized(window);
    states.close_requested(window);
    states.write({&window});
    const auto saved = json::parse(test::read_file(path()))["main"];
    EXPECT_EQ(saved["maximized"], true);
    EXPECT_EQ(saved["width"], 1024);
    EXPECT_EQ(saved["x"], 0);
    EXPECT_EQ(saved["prev_x"], 300);
    EXPECT_EQ(saved["prev_y"], 200);

    test::FakeWindow next;
    start().restore(next, true);
    EXPECT_EQ(next.calls, (std::vector<std::string>{"set_decorated", "set_outer_position 300,200",
                                                    "set_inner_size 1024x768", "maximize", "set_fullscreen false",
                                                    "show_and_focus"}));
}

// The moves and resizes that restore itself triggers through on_move and on_resize leave the state
// equal to normal. So does a minimized window's move to -32000,-32000 and its zero size.
TEST_F(WindowStateFile, MovesWhileMinimizedAndTheRestoresOwnEventsChangeNothing) {
    save(normal);
    auto& states = start();
    window.on_move = [&] { states.moved(window); };
    window.on_resize = [&] { states.resized(window); };
    states.restore(window, true);
    EXPECT_EQ(states.state_of("main"), normal);
    window.minimized = true;
    window.position = {-32000, -32000};
    states.moved(window);
    window.size = {0, 0};
    states.resized(window);
    EXPECT_EQ(states.state_of("main"), normal);
}

// The saved state is maximized, so the position comes from prev (90,40). The refused size ends the
// restore before maximize and fullscreen, but show_and_focus still runs.
TEST_F(WindowStateFile, AFailingStepEndsTheRestoreButTheWindowIsStillShown) {
    auto state = normal;
    state.maximized = true;
    save(state);
    window.failing_call = "set_inner_size";
    start().restore(window, true);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"set_decorated", "set_outer_position 90,40",
                                                      "set_inner_size 900x700", "show_and_focus"}));
    EXPECT_TRUE(window.visible);
}

// Covers a missing field, a negative width, an array at the top and text that is not JSON. Each
// one must give a plain show with no partial restore.
TEST_F(WindowStateFile, ADamagedFileIsIgnoredAsAWhole) {
    for (const auto* content : {"{\"main\": {\"width\": 900}}", "{\"main\": {\"width\": -1, \"height\": 1, \"x\": 0, "
                                "\"y\": 0, \"prev_x\": 0, \"prev_y\": 0, \"maximized\": false, \"visible\": true, "
                                "\"decorated\": true, \"fullscreen\": false}}", "[]", "garbage"}) {
        test::write_file(path(), content);
        test::FakeWindow fresh;
        start().restore(fresh, true);
        EXPECT_EQ(fresh.calls, std::vector<std::string>{"show_and_focus"}) << content;
    }
}

// Two monitors side by side: 1920x1080 at the origin, then 1280x1024 from x 1920 to 3200. Example:
// -800,-600 with 800x600 has its bottom-right corner exactly at 0,0, which is inside, while
// -801,-601 ends at -1,-1, which is outside.
TEST(MonitorTest, AnyCornerInsideAMonitorCounts) {
    const std::vector<shell::Rect> monitors{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        int x, y;
        unsigned width, height;
        bool on_monitor;
    };
    const Case cases[]{
        {100, 100, 800, 600, true},     {-700, -500, 800, 600, true},  // only the bottom-right corner is inside
        {3100, 900, 800, 600, true},    {3200, 0, 800, 600, false},    // the right edge is excluded
        {0, 1080, 800, 600, false},     {-800, -600, 800, 600, true},  // the corner (0, 0) is inside
        {-801, -601, 800, 600, false},  {5000, 5000, 10, 10, false},
    };
    for (const auto& [x, y, width, height, on_monitor] : cases) {
        // The other fields keep their defaults; only position and size matter here.
        const shell::WindowState state{.width = width, .height = height, .x = x, .y = y};
        EXPECT_EQ(shell::lies_on_a_monitor(state, monitors), on_monitor) << x << "," << y;
    }
}

}  // namespace
