// Runs a program with the reads of symbolic links refused (EACCES), as a
// security module refuses them, for it and every process it starts:
//   refusing_links PROGRAM [ARG...]
// Ends with status 125 and the reason where the refusal cannot be set up
// (an emulator that takes no seccomp filter).

#include <cstdio>
#include <string>

#include <unistd.h>

#include "in_child.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: refusing_links PROGRAM [ARG...]\n", stderr);
        return 2;
    }
    if (const std::string why = standin::testing::refuseLinkReads(); !why.empty()) {
        std::fprintf(stderr, "refusing_links: %s\n", why.c_str());
        return 125;
    }
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
