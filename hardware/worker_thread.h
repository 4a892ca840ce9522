// The report workers' threads: each worker runs on a thread of its own with
// a small stack, started with plain system calls, so that a start that
// fails shows as a value the entry can act on.
#pragma once

#include <cstddef>

namespace hw {

// The stack of each worker thread, set apart whatever the stack limit of
// the process says (that limit, unlimited or huge, is what threads get by
// default, and a thread whose stack cannot be mapped does not start). The
// deepest worker uses a small part of it (bench/stack_bench.cpp measures
// how much), counting the runner's child, which runs on this stack until it
// has become PowerShell.
inline constexpr std::size_t kWorkerStackBytes = std::size_t{256} * 1024;

// A thread start refused for the moment (the user's process limit, which
// other processes free again as they end) is tried again, after a first wait
// and then waits that double up to the last one. Shorter in all than the
// runner's retries of a child start: a worker without a thread has no
// figure to wait for, only its label to show, and the user sees the whole
// report sooner.
struct ThreadStartRetry {
    long firstWaitMs, lastWaitMs;
};
inline constexpr ThreadStartRetry kThreadStartRetry{1, 256};

// Runs `work(context)` on a new detached thread with a stack of
// kWorkerStackBytes, retrying as kThreadStartRetry says. False where no
// thread could be started; `work` then never runs.
bool startThread(void (*work)(void*), void* context) noexcept;

}  // namespace hw
