// The least any program costs here: prints four lines and waits for its
// input to end. Linked statically; bench_report runs it as it runs the tool.

#include <unistd.h>

int main() {
    static const char kLines[] = "banner\nCPU:\nMemory:\nDisk:\n";
    if (::write(STDOUT_FILENO, kLines, sizeof kLines - 1) < 0) return 1;
    char byte;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}
