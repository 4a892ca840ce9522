#include "powershell/output.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ps {

namespace {

// Most answers are a few hundred bytes and fit the first block; the blocks
// then double up to the largest, which the C library maps on its own.
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kFirstBlock = 16 * kKiB;
constexpr std::size_t kLargestBlock = 1024 * kKiB;

}  // namespace

// A block's bytes follow its header in the same allocation.
struct OutputCollector::Block {
    Block* next = nullptr;
    std::size_t capacity = 0;
    std::size_t used = 0;

    char* bytes() noexcept { return reinterpret_cast<char*>(this + 1); }
};

OutputCollector::~OutputCollector() { release(); }

void OutputCollector::freeFirst() noexcept {
    Block* next = first_->next;
    first_->~Block();
    ::operator delete(first_);
    first_ = next;
}

void OutputCollector::release() noexcept {
    while (first_ != nullptr) freeFirst();
    last_ = nullptr;
    size_ = 0;
}

std::span<char> OutputCollector::room() noexcept {
    if (last_ == nullptr || last_->used == last_->capacity) {
        const std::size_t total = last_ == nullptr ? kFirstBlock : std::min(2 * (last_->capacity + sizeof(Block)), kLargestBlock);
        void* memory = ::operator new(total, std::nothrow);
        if (memory == nullptr) return {};
        Block* block = new (memory) Block;
        block->capacity = total - sizeof(Block);
        (last_ == nullptr ? first_ : last_->next) = block;
        last_ = block;
    }
    return {last_->bytes() + last_->used, last_->capacity - last_->used};
}

void OutputCollector::commit(std::size_t n) noexcept {
    last_->used += n;
    size_ += n;
}

std::optional<std::string> OutputCollector::take() noexcept {
    std::optional<std::string> text;
    try {
        text.emplace();
        text->reserve(size_);
    } catch (...) {
        release();
        return std::nullopt;
    }
    while (first_ != nullptr) {
        text->append(first_->bytes(), first_->used);  // within the room reserved: never allocates
        freeFirst();
    }
    release();  // nothing left to free: the collector is left empty
    return text;
}

}  // namespace ps
