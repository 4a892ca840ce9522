#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "powershell/child_start_posix.h"

namespace ps {

namespace {

// The child's frames until exec: the signal settings, the descriptor moves
// and, at worst, the walk of the descriptor list with its 1 KiB buffer (a
// few KiB in all, measured under AddressSanitizer too), with room to spare.
constexpr std::size_t kChildStackBytes = std::size_t{16} * 1024;

// Where clone cannot start a child that shares only the memory (qemu-user
// refuses CLONE_VM without the thread flags; a seccomp filter may refuse
// clone), vfork starts the same child. Its parent waits for the exec in a
// wait that a job-control stop cannot reach: a stop that lands while the
// child is between its start and its exec stops the child but never this
// thread, so the job never shows as stopped. The price of the fallback.
int startByVfork(int (*child)(void*), void* arg, pid_t& pid) {
    pid = ::vfork();
    if (pid == 0) ::_exit(child(arg));
    return pid < 0 ? errno : 0;
}

}  // namespace

}  // namespace ps

// AddressSanitizer's runtime, where the build has it: the child's frames
// were marked in its shadow of this stack and never unmarked, as the child
// never returned from them.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name for it
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, std::size_t size) __attribute__((weak));

namespace ps {

// The child runs on a stack carved from this frame, which this thread keeps
// until the kernel has let the child's hold on the memory go (at exec or at
// its end): the kernel then clears `running` and wakes its futex. That wait
// is interruptible, so a group stop (SIGTSTP, SIGTTIN) stops this thread as
// well as any other, and the shell sees the job stop; the child, stopped
// too, goes on with the rest at SIGCONT. Every signal the caller blocked
// stays blocked meanwhile: a handler run here, or a wait cut by one, would
// set errno under the child, which shares it. Kept out of AddressSanitizer's
// instrumentation, which would put the stack on a frame of its own heap.
__attribute__((no_sanitize("address"))) int startChild(int (*child)(void*), void* arg, pid_t& pid) {
    alignas(16) unsigned char stack[kChildStackBytes];
    // The kernel writes the word as a plain int: an atomic of that size
    // with its layout.
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    std::atomic<int> running{1};
    int* word = reinterpret_cast<int*>(&running);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    pid = ::clone(child, stack + sizeof stack, CLONE_VM | CLONE_CHILD_CLEARTID | SIGCHLD, arg, nullptr, nullptr,
                  word);
    if (pid < 0) {
        const int code = errno;
        if (code == EINVAL || code == EPERM || code == ENOSYS) return startByVfork(child, arg, pid);
        return code;
    }
    // A wake without the word cleared (or a wait refused) only loops.
    while (running.load(std::memory_order_acquire) != 0) ::syscall(SYS_futex, word, FUTEX_WAIT, 1, nullptr, nullptr, 0);
    if (__asan_unpoison_memory_region != nullptr) __asan_unpoison_memory_region(stack, sizeof stack);
    return 0;
}

}  // namespace ps
