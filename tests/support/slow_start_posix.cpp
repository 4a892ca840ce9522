#include "support/slow_start_posix.h"

#include <algorithm>

#include <sys/resource.h>
#include <sys/syscall.h>

#include "support/seccomp_posix.h"

namespace testing_support {

void raiseDescriptorLimit() {
    rlimit many{};
    ::getrlimit(RLIMIT_NOFILE, &many);
    many.rlim_cur = many.rlim_max = std::max<rlim_t>(many.rlim_max, rlim_t{1} << 20);
    if (::setrlimit(RLIMIT_NOFILE, &many) != 0) {
        ::getrlimit(RLIMIT_NOFILE, &many);
        many.rlim_cur = many.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &many);
    }
}

std::string slowChildStarts() {
    raiseDescriptorLimit();
    return refuseSystemCalls({unsigned{__NR_close_range}, unsigned{__NR_getdents64}});
}

}  // namespace testing_support
