#include <cerrno>

#include <unistd.h>

#include "powershell/child_start_posix.h"

namespace ps {

// The ThreadSanitizer build's start. Its runtime keeps the signal handlers
// it was given in a table of its own and runs instrumented code on the
// thread's own state: a child in this process's memory would change both
// under the parent. It makes vfork a fork, which copies them, and whose
// parent waits for nothing.
int startChild(int (*child)(void*), void* arg, pid_t& pid) {
    pid = ::vfork();
    if (pid == 0) ::_exit(child(arg));
    return pid < 0 ? errno : 0;
}

}  // namespace ps
