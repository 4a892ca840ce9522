// A library to preload into the tool, as exec loggers and audit agents are
// preloaded (LD_PRELOAD, /etc/ld.so.preload): its execve first goes as deep
// into the stack of the process that calls it as HWGLANCE_EXECVE_STACK_BYTES
// says (64 KiB where that is unset), writing every byte of that depth from
// the top down, as a buffer of that size on its stack would be written, and
// then calls the C library's execve. In the tool it runs in each child
// between its start and its exec.

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#include <dlfcn.h>

namespace {

using Execve = int (*)(const char*, char* const[], char* const[]);

Execve gNext = nullptr;
std::size_t gDepth = std::size_t{64} * 1024;

// Found as the library is loaded, so that the wrapper itself calls nothing
// that may allocate or take the loader's lock.
__attribute__((constructor)) void findTheNextExecve() {
    gNext = reinterpret_cast<Execve>(::dlsym(RTLD_NEXT, "execve"));  // NOLINT: dlsym's own type
    if (const char* depth = std::getenv("HWGLANCE_EXECVE_STACK_BYTES")) gDepth = std::strtoul(depth, nullptr, 10);
}

__attribute__((noinline)) int deepThenExecve(std::size_t depth, const char* file, char* const argv[],
                                             char* const envp[]) {
    if (gNext == nullptr) {
        errno = ENOSYS;
        return -1;
    }
    auto* scratch = static_cast<volatile unsigned char*>(__builtin_alloca(depth + 1));
    for (std::size_t at = depth + 1; at > 0; --at) scratch[at - 1] = 1;
    const int rc = gNext(file, argv, envp);
    return rc + scratch[0] - 1;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int execve(const char* file, char* const argv[],
                                                            char* const envp[]) {
    return deepThenExecve(gDepth, file, argv, envp);
}
