/*
 * Runs the file helpers on small scratch trees: a bounded read, a line reader that works in
 * pieces, a trimming read by path or through a Folder, and path joining. The bounded read and the
 * line reader report a missing file as an error text beside empty data, so callers have to look at
 * both.
 */
#include "standin/files.h"
#include "standin/files_internal.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace standin {
namespace {

TEST(ReadFile, WholeUpToTheBoundThenItsFirstBytes) {
    const testing::ScratchRoot root;
    root.write("f", "0123456789");
    const std::string path = root.path() / "f";
    // The bound equals the file's size: exactly 10 bytes still count as whole, and only a file
    // with more than that is cut.
    const FileText whole = readFile(path, 10);
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(whole.bytes, "0123456789");
    EXPECT_TRUE(whole.whole);
    const FileText cut = readFile(path, 4);
    EXPECT_EQ(cut.error, "");
    EXPECT_EQ(cut.bytes, "0123");
    EXPECT_FALSE(cut.whole);
    const FileText missing = readFile(root.path() / "none", 10);
    EXPECT_NE(missing.error, "");
    EXPECT_EQ(missing.bytes, "");
}

// Collects the lines until next() gives nullopt. That happens at the end of the file and on a
// failure alike, so error() is checked afterwards to tell them apart.
std::vector<std::string> linesOf(const std::string& path) {
    LineReader reader(path);
    std::vector<std::string> lines;
    while (const auto line = reader.next()) lines.emplace_back(*line);
    EXPECT_EQ(reader.error(), "");
    return lines;
}

TEST(LineReader, LinesAcrossItsPiecesAndTheLastWithoutALineEnd) {
    // Lines of every length up to past one read's piece of 64 KiB.
    std::vector<std::string> expected;
    std::string text;
    // The lengths run 0, 7, 28, 91 and on to 22960 and 68887, so there is an empty line as well as
    // lines longer than 65536 bytes.
    for (std::size_t length = 0; text.size() < 300000; length = (length * 3 + 7) % 70000) {
        // Neighbouring lines use different letters, so bytes that end up in the wrong line show.
        expected.push_back(std::string(length, 'a' + static_cast<char>(expected.size() % 26)));
        text += expected.back() + "\n";
    }
    expected.push_back("last");
    text += "last";
    const testing::ScratchRoot root;
    root.write("f", text);
    EXPECT_EQ(linesOf(root.path() / "f"), expected);
}

TEST(LineReader, AnOverlongLineComesInPieces) {
    const std::size_t n = kLongestLine;
    const testing::ScratchRoot root;
    // The letter changes exactly at kLongestLine, so a piece cut one byte early or late fails. The
    // "z" shows that ordinary reading resumes after the long line.
    root.write("f", std::string(n, 'x') + std::string(n / 2, 'y') + "\nz\n");
    EXPECT_EQ(linesOf(root.path() / "f"), (std::vector<std::string>{std::string(n, 'x'), std::string(n / 2, 'y'), "z"}));
}

TEST(LineReader, MissingFileIsAnErrorWithNoLines) {
    const testing::ScratchRoot root;
    LineReader reader(root.path() / "none");
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_NE(reader.error(), "");
}

TEST(ReadTrimmed, BlanksAtBothEndsGoWhateverTheFilesLength) {
    // Files as long as one read's buffer of 4 KiB, or two, end with a
    // read that finds nothing more; they are trimmed as a short one is.
    for (const std::size_t length : {3, 4095, 4096, 4097, 8192, 9000}) {
        // The blank in front and the line end take two bytes, which makes the file exactly
        // `length` long: 4094 letters for 4096.
        const std::string text(length - 2, 'x');
        const testing::ScratchRoot root;
        root.write("f", " " + text + "\n");
        EXPECT_EQ(readTrimmed(root.path() / "f"), text) << length;
        EXPECT_EQ(Folder(root.path()).readTrimmed("f"), text) << length;
    }
}

TEST(JoinPath, OneSlashBetween) {
    EXPECT_EQ(joinPath("/", "proc/cpuinfo"), "/proc/cpuinfo");
    EXPECT_EQ(joinPath("/tmp/x", "proc"), "/tmp/x/proc");
    EXPECT_EQ(joinPath("/tmp/x/", "proc"), "/tmp/x/proc");
}

}  // namespace
}  // namespace standin
