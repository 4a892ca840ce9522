// A child's standard output, collected as it arrives and joined once.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace ps {

// Collects output in blocks, each filled by reads in place, and joins them
// into one string of the exact size at the end. A string grown by doubling
// holds its old and its new buffer at once while it copies; here the peak is
// the output plus about one block, as each block is freed as soon as it has
// been copied (the larger blocks are big enough for the C library to map
// them on their own, so freeing one gives its memory back). Running out of
// memory is a value here, never an exception.
class OutputCollector {
public:
    OutputCollector() = default;
    OutputCollector(const OutputCollector&) = delete;
    OutputCollector& operator=(const OutputCollector&) = delete;
    ~OutputCollector();

    // Free room after the bytes collected so far, for the next read; a new
    // block when the last one is full. Empty when no memory was left.
    std::span<char> room() noexcept;

    // The first `n` bytes of the last room() hold output now.
    void commit(std::size_t n) noexcept;

    // The bytes collected so far.
    std::size_t size() const noexcept { return size_; }

    // Everything collected, in one string of its exact size; the collector
    // is left empty. Nothing when no memory was left for the string (the
    // blocks are freed all the same).
    std::optional<std::string> take() noexcept;

private:
    struct Block;
    void freeFirst() noexcept;  // frees the first block, leaving last_ and size_ to release()
    void release() noexcept;

    Block* first_ = nullptr;
    Block* last_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace ps
