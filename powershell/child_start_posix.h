// The runner's child start on POSIX: a new process that runs in this one's
// memory until it has called exec or ended, as vfork makes one, without its
// copy of the address space. Two builds of it, picked by the build
// (powershell/CMakeLists.txt).
#pragma once

#include <sys/types.h>

namespace ps {

// Starts a child that runs `child(arg)`, which must call exec or _exit and
// never return, and makes only async-signal-safe calls. It shares this
// thread's memory and thread pointer (errno among them) until then: it may
// change nothing but what `arg` leads to. Returns once the child has called
// exec or ended, so that `arg` and the memory it leads to may then go: 0,
// or the errno of the failed start (pid is then -1). The caller's signal
// mask is the child's first one; the wait for the exec is one that a
// job-control stop of the process reaches.
int startChild(int (*child)(void*), void* arg, pid_t& pid);

}  // namespace ps
