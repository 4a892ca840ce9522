#include <cerrno>
#include <ctime>
#include <new>

#include <pthread.h>

#include "hardware/worker_thread.h"
#include "hardware/worker_thread_internal.h"
#include "text/retry.h"

namespace hw {

namespace {

struct Start {
    void (*work)(void*);
    void* context;
};

void* run(void* start) {
    const Start mine = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    mine.work(mine.context);
    return nullptr;
}

// 0, or the error of the failed start.
int tryStart(Start* start) {
    pthread_attr_t attributes;
    if (const int rc = ::pthread_attr_init(&attributes)) return rc;
    int rc = ::pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    if (rc == 0) rc = ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (rc == 0) rc = ::pthread_create(&thread, &attributes, run, start);
    ::pthread_attr_destroy(&attributes);
    return rc;
}

}  // namespace

void pauseMs(long ms) noexcept {
    // The nanoseconds stay below a second, as nanosleep requires.
    timespec pause{static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000};
    (void)text::retryInterrupted([&pause] { return ::nanosleep(&pause, &pause); });
}

bool startThread(void (*work)(void*), void* context) noexcept {
    Start* start = new (std::nothrow) Start{work, context};
    if (start == nullptr) return false;
    // EAGAIN: no task left under RLIMIT_NPROC or the system's thread limit,
    // or no memory for the stack; the first two pass as other tasks end.
    if (retryThreadStart([start] { return tryStart(start); }, pauseMs) == 0) return true;
    delete start;
    return false;
}

}  // namespace hw
