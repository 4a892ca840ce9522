#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include <linux/futex.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "powershell/child_start_posix.h"

// AddressSanitizer's runtime, where the build has it: the child's
// instrumented frames mark their parts in its shadow of the child's stack,
// and never unmark them, as the child never returns from them.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name for it
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, std::size_t size) __attribute__((weak));

namespace ps {

namespace {

// The child's stack until exec: the signal settings, the descriptor moves
// and search with their buffers (about 20 KiB in all), and whatever a
// preloaded library's execve wrapper runs there (exec loggers and audit
// agents: tens of KiB), with room to spare. Only the pages the child
// touches are ever backed.
constexpr std::size_t kChildStackBytes = std::size_t{256} * 1024;

// Where clone cannot start a child that shares only the memory (qemu-user
// refuses CLONE_VM without the thread flags; a seccomp filter may refuse
// clone), or no stack can be mapped for it, vfork starts the same child. It
// runs on this thread's stack below the waiting frames, which the thread's
// own guard page ends. Its parent waits for the exec in a wait that a
// job-control stop cannot reach: a stop that lands while the child is
// between its start and its exec stops the child but never this thread, so
// the job never shows as stopped. The price of the fallback.
int startByVfork(int (*child)(void*), void* arg, pid_t& pid) {
    pid = ::vfork();
    if (pid == 0) ::_exit(child(arg));
    return pid < 0 ? errno : 0;
}

// A stack for the children of one thread, as the C library's posix_spawn
// maps one, with a page below it that no access may touch: a child that
// goes deeper dies there, by SIGSEGV, and its query fails, where it would
// otherwise write on into whatever lies below, the waiting thread's frames
// among it. Mapped at the thread's first start and kept for its next ones,
// each of which begins only once the one before has let it go: a mapping
// and its unmapping at each start would cost the start more than a tenth
// of its time again, most of it for the fresh pages the child touches and
// for telling the other threads' processors of the unmapping.
class ChildStack {
public:
    ChildStack() = default;
    ~ChildStack() {
        if (base_ != nullptr) ::munmap(base_, size_);
    }
    ChildStack(const ChildStack&) = delete;
    ChildStack& operator=(const ChildStack&) = delete;

    // Its top, where the child's first frame goes, mapped now where it is
    // not yet; null where it cannot be.
    unsigned char* top() {
        if (base_ == nullptr) map();
        return base_ == nullptr ? nullptr : base_ + size_;
    }

    // After a child: the marks its instrumented frames left in
    // AddressSanitizer's shadow of the stack go, as the child never
    // returned from them.
    void clean() const {
        if (base_ != nullptr && __asan_unpoison_memory_region != nullptr)
            __asan_unpoison_memory_region(base_ + guard_, size_ - guard_);
    }

private:
    void map() {
        const long page = ::sysconf(_SC_PAGESIZE);
        guard_ = page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
        size_ = guard_ + (kChildStackBytes + guard_ - 1) / guard_ * guard_;
        void* const at = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (at == MAP_FAILED) return;
        if (::mprotect(at, guard_, PROT_NONE) != 0) {
            ::munmap(at, size_);
            return;
        }
        base_ = static_cast<unsigned char*>(at);
    }

    unsigned char* base_ = nullptr;
    std::size_t guard_ = 0, size_ = 0;
};

}  // namespace

// The child runs on a stack of its own, which this thread waits to have
// back until the kernel has let the child's hold on the memory go (at exec
// or at its end, whatever ends it): the kernel then clears `running` and
// wakes its futex, and the thread's next child may have the stack. That
// wait is interruptible, so a group stop (SIGTSTP, SIGTTIN) stops this
// thread as well as any other, and the shell sees the job stop; the child,
// stopped too, goes on with the rest at SIGCONT. Every signal the caller
// blocked stays blocked meanwhile: a handler run here, or a wait cut by
// one, would set errno under the child, which shares it. A stack refused
// (no memory, or the address space at its limit) costs the start nothing:
// vfork needs none, and the next start asks for the stack again.
int startChild(int (*child)(void*), void* arg, pid_t& pid) {
    static thread_local ChildStack stack;
    unsigned char* const top = stack.top();
    if (top == nullptr) return startByVfork(child, arg, pid);
    // The kernel writes the word as a plain int: an atomic of that size
    // with its layout.
    static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
    std::atomic<int> running{1};
    int* word = reinterpret_cast<int*>(&running);  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    pid = ::clone(child, top, CLONE_VM | CLONE_CHILD_CLEARTID | SIGCHLD, arg, nullptr, nullptr, word);
    if (pid < 0) {
        const int code = errno;
        if (code == EINVAL || code == EPERM || code == ENOSYS) return startByVfork(child, arg, pid);
        return code;
    }
    // A wake without the word cleared (or a wait refused) only loops.
    while (running.load(std::memory_order_acquire) != 0) ::syscall(SYS_futex, word, FUTEX_WAIT, 1, nullptr, nullptr, 0);
    stack.clean();
    return 0;
}

}  // namespace ps
