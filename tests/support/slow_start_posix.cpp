/*
 * The order matters: the limit goes up first, then a descriptor is parked at its top, and the
 * filter comes last, so an earlier failure returns its reason with nothing refused yet.
 */
#include "support/slow_start_posix.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/seccomp_posix.h"

namespace testing_support {

void raiseDescriptorLimit() {
    rlimit many{};
    ::getrlimit(RLIMIT_NOFILE, &many);
    many.rlim_cur = many.rlim_max = std::max<rlim_t>(many.rlim_max, rlim_t{1} << 20);
    // Raising the hard limit takes privilege; when refused, the limits are read again, since
    // `many` was overwritten.
    if (::setrlimit(RLIMIT_NOFILE, &many) != 0) {
        ::getrlimit(RLIMIT_NOFILE, &many);
        many.rlim_cur = many.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &many);
    }
}

std::string slowChildStarts() {
    raiseDescriptorLimit();
    rlimit limit{};
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || null < 0) return "no descriptor to hold open";
    // Numbers start at 0: a soft limit of 4096 gives 4095, and the cap keeps the cast within int.
    const rlim_t last = std::min<rlim_t>(limit.rlim_cur, rlim_t{1} << 20) - 1;
    const int high = ::dup2(null, static_cast<int>(last));
    ::close(null);
    if (high < 0) return std::string("no descriptor open at ") + std::to_string(last) + " (" + std::strerror(errno) + ")";
    return refuseSystemCalls({unsigned{__NR_close_range}, unsigned{__NR_getdents64}});
}

}  // namespace testing_support
