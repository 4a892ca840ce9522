#include <cerrno>
#include <ctime>
#include <new>

#include <pthread.h>

#include "hardware/worker_thread.h"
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

bool startThread(void (*work)(void*), void* context) noexcept {
    Start* start = new (std::nothrow) Start{work, context};
    if (start == nullptr) return false;
    // EAGAIN: no task left under RLIMIT_NPROC or the system's thread limit,
    // or no memory for the stack; the first two pass as other tasks end.
    for (long waitMs = kThreadStartRetry.firstWaitMs;; waitMs *= 2) {
        const int rc = tryStart(start);
        if (rc == 0) return true;
        if (rc != EAGAIN || waitMs > kThreadStartRetry.lastWaitMs) break;
        timespec pause{0, waitMs * 1000000};
        (void)text::retryInterrupted([&pause] { return ::nanosleep(&pause, &pause); });
    }
    delete start;
    return false;
}

}  // namespace hw
