/*
 * Checks the file reads against real files, folders and links that the tests lay out in scratch
 * folders of their own: a read up to a bound, a reader of lines, trimmed reads by path or through
 * an open folder, and lookups of paths and link targets. Failure is checked as a value in the
 * result, so each test compares the error text as well as the content. A Reading has a third
 * outcome, absent, which is kept apart from both text and error. For LineReader the error has to
 * be asked for after the lines, since a failed read and the end of the file both end them.
 */
#include "standin/files.h"
#include "standin/files_internal.h"

#include <cerrno>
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
    // A bound equal to the file's length still gives the whole file: 10 bytes under a bound of 10.
    const FileText whole = readFile(path, 10);
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(whole.bytes, "0123456789");
    EXPECT_TRUE(whole.whole);
    // A cut is no error, so a caller that needs all the bytes must look at whole: here 4 of 10
    // bytes come back with an empty error.
    const FileText cut = readFile(path, 4);
    EXPECT_EQ(cut.error, "");
    EXPECT_EQ(cut.bytes, "0123");
    EXPECT_FALSE(cut.whole);
    const FileText missing = readFile(root.path() / "none", 10);
    EXPECT_NE(missing.error, "");
    EXPECT_EQ(missing.code, ENOENT);
    EXPECT_EQ(missing.bytes, "");
    root.folder("folder");
    // Linux lets a folder be opened for reading and refuses the read itself, so this failure comes
    // later than that of the missing file.
    const FileText unread = readFile(root.path() / "folder", 10);
    EXPECT_EQ(unread.code, EISDIR);
    EXPECT_NE(unread.error, "");
}

// Drains the reader, then checks its error, because next() gives nullopt for a failure too and a
// short list would otherwise pass for a short file.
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
    // The lengths run 0, 7, 28, 91 and on to 68887, then wrap to 66668 and 60011, so there is an
    // empty line, and two lines are longer than 65536 bytes.
    for (std::size_t length = 0; text.size() < 300000; length = (length * 3 + 7) % 70000) {
        // The letter changes from line to line, so bytes taken from a neighbouring line show up as
        // a difference.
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
    // The letter changes exactly at the limit: the first piece must be all x, the rest of the line
    // all y, and "z" shows that the next line starts afresh.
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
        // The space and the line end take 2 bytes, so the file is exactly `length` long: 4094 x's
        // for 4096.
        const std::string text(length - 2, 'x');
        const testing::ScratchRoot root;
        root.write("f", " " + text + "\n");
        EXPECT_EQ(readTrimmed(root.path() / "f").text, text) << length;
        EXPECT_EQ(Folder(root.path()).readTrimmed("f").text, text) << length;
    }
}

// What each read makes of nothing there and of something there that
// fails: real failures, for root too (a folder where a file is expected,
// a link to itself, a name longer than any file system takes).
TEST(Readings, NothingThereIsAbsentAndWhatFailsIsAnError) {
    const testing::ScratchRoot root;
    root.write("file", " text \n");
    root.folder("folder");
    root.link("loop", "loop");
    root.link("dangling", "gone");
    root.link("bus", "../../bus/virtio/");
    const std::string at = root.path();
    const std::string tooLong(300, 'x');
    enum Is { kText, kAbsent, kError };
    // The readings are made while this table is filled, before the loop runs. A path that leads
    // through a plain file is an error, while a plain file asked for its link target, or a link
    // that leads nowhere, counts as absent.
    const struct {
        const char* what;
        Reading reading;
        Is is;
    } cases[] = {
        {"a file", readTrimmed(joinPath(at, "file")), kText},
        {"no file", readTrimmed(joinPath(at, "none")), kAbsent},
        {"a folder for a file", readTrimmed(joinPath(at, "folder")), kError},
        {"a loop for a file", readTrimmed(joinPath(at, "loop")), kError},
        {"a name too long", readTrimmed(joinPath(at, tooLong)), kError},
        {"a file through a file", readTrimmed(joinPath(at, "file/x")), kError},
        {"a file of an open folder", Folder(at).readTrimmed("file"), kText},
        {"no file of an open folder", Folder(at).readTrimmed("none"), kAbsent},
        {"a folder of an open folder", Folder(at).readTrimmed("folder"), kError},
        {"a file of no folder", Folder(joinPath(at, "none")).readTrimmed("file"), kAbsent},
        {"a file of a loop", Folder(joinPath(at, "loop")).readTrimmed("file"), kError},
        {"something there", lookUp(joinPath(at, "folder")), kText},
        {"nothing there", lookUp(joinPath(at, "none")), kAbsent},
        {"a dangling link", lookUp(joinPath(at, "dangling")), kAbsent},
        {"a loop", lookUp(joinPath(at, "loop")), kError},
        {"a link", linkTargetName(joinPath(at, "bus")), kText},
        {"no link", linkTargetName(joinPath(at, "none")), kAbsent},
        {"a file, no link", linkTargetName(joinPath(at, "file")), kAbsent},
        {"a link through a loop", linkTargetName(joinPath(at, "loop/bus")), kError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.reading.absent, c.is == kAbsent);
        EXPECT_EQ(c.reading.error.empty(), c.is != kError) << c.reading.error;
        if (c.is != kText) {
            EXPECT_EQ(c.reading.text, "");
        }
    }
    EXPECT_EQ(readTrimmed(joinPath(at, "file")).text, "text");
    // The link's target need not exist, and its closing slash does not leave the name empty.
    EXPECT_EQ(linkTargetName(joinPath(at, "bus")).text, "virtio");
    EXPECT_EQ(readTrimmed(joinPath(at, "folder")).error, joinPath(at, "folder") + ": Is a directory");
    // The folder was asked for a bare name, yet its error carries the full path, the same text as
    // the read by path gives.
    EXPECT_EQ(Folder(at).readTrimmed("folder").error, joinPath(at, "folder") + ": Is a directory");
}

TEST(JoinPath, OneSlashBetween) {
    EXPECT_EQ(joinPath("/", "proc/cpuinfo"), "/proc/cpuinfo");
    EXPECT_EQ(joinPath("/tmp/x", "proc"), "/tmp/x/proc");
    EXPECT_EQ(joinPath("/tmp/x/", "proc"), "/tmp/x/proc");
}

}  // namespace
}  // namespace standin
