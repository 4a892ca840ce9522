// A rendezvous channel of integers: a send completes only once a receiver
// has taken the value.
#pragma once

#include <condition_variable>
#include <mutex>

namespace hw {

class Channel {
public:
    void send(int value) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return !full_; });
        value_ = value;
        full_ = true;
        const unsigned long long mine = ++sent_;
        changed_.notify_all();
        changed_.wait(hold, [this, mine] { return taken_ >= mine; });
    }

    int receive() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return full_; });
        full_ = false;
        ++taken_;
        changed_.notify_all();
        return value_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int value_ = 0;
    bool full_ = false;
    unsigned long long sent_ = 0;
    unsigned long long taken_ = 0;
};

}  // namespace hw
