// A system call cut short by a signal handler (EINTR) made again, said once
// here rather than in a loop at every call. The stand-in keeps its own copy
// of the tool's helper, as it shares no code with the tool.
#pragma once

#include <cerrno>

namespace standin {

// `call()` until it returns anything but -1 with errno EINTR; its last
// result, with errno as that call left it.
template <typename Call>
auto retryInterrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) return result;
    }
}

}  // namespace standin
