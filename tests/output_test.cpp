#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "powershell/output.h"

namespace {

// Copies `text` into the collector in pieces of `piece` bytes or less, as
// reads would: a piece never crosses the room it was given.
void collect(ps::OutputCollector& collector, const std::string& text, std::size_t piece) {
    for (std::size_t at = 0; at < text.size();) {
        const std::span<char> room = collector.room();
        ASSERT_FALSE(room.empty());
        const std::size_t n = std::min({piece, room.size(), text.size() - at});
        std::memcpy(room.data(), text.data() + at, n);
        collector.commit(n);
        at += n;
    }
}

TEST(OutputCollector, JoinsThePiecesInOrderIntoOneExactString) {
    // Reads of one byte, of odd and of a pipe's usual sizes, and one read of
    // everything, across many blocks.
    struct Case {
        std::size_t size, piece;
    };
    const std::size_t large = 5 * 1024 * 1024 + 123;
    for (const Case c : {Case{100000, 1}, Case{large, 4093}, Case{large, 65536}, Case{large, large}}) {
        std::string text(c.size, '\0');
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>((i * 7919) >> 5);
        ps::OutputCollector collector;
        collect(collector, text, c.piece);
        EXPECT_EQ(collector.size(), text.size());
        const std::optional<std::string> joined = collector.take();
        ASSERT_TRUE(joined.has_value());
        EXPECT_TRUE(*joined == text) << "pieces of " << c.piece;
        EXPECT_EQ(joined->capacity(), text.size()) << "pieces of " << c.piece;
        EXPECT_EQ(collector.size(), 0u);
        EXPECT_EQ(collector.take(), "") << "left empty";
    }
}

TEST(OutputCollector, NothingCollectedIsTheEmptyText) {
    ps::OutputCollector collector;
    EXPECT_EQ(collector.take(), "");
    (void)collector.room();
    collector.commit(0);
    EXPECT_EQ(collector.take(), "");
}

}  // namespace
