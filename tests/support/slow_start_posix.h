// Child starts made slow, for tests whose stop or signal must land while a
// child is between its start and its exec: with the kernel's quick ways of
// closing descriptors refused, each child looks at every descriptor number
// its table has room for, and one held open at the highest number the
// limit allows makes that table large.
#pragma once

#include <string>

namespace testing_support {

// The soft and hard RLIMIT_NOFILE raised to 1 Mi where this process may,
// and the soft one to the hard one otherwise.
void raiseDescriptorLimit();

// Both: close_range and the listing of /proc/self/fd refused under a high
// descriptor limit, and /dev/null open at the limit's last number, without
// close-on-exec, so that a program started from here holds it too. Empty,
// or why the starts could not be made slow.
std::string slowChildStarts();

}  // namespace testing_support
