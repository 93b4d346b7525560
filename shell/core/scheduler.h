#pragma once
// Delayed tasks, behind an interface so that timed behaviour can be tested with a clock the test
// moves by hand.
#include <chrono>
#include <cstdint>
#include <functional>

namespace shell {

class Scheduler {
public:
    using TaskId = std::uint64_t;
    virtual ~Scheduler() = default;
    // Runs `task` once, `delay` from now, unless cancelled first.
    virtual TaskId schedule_after(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Cancelling a task that already ran or never existed does nothing.
    virtual void cancel(TaskId id) = 0;
};

}  // namespace shell
