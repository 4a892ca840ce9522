#include <cerrno>
#include <new>

#include <process.h>
#include <windows.h>

#include "hardware/worker_thread.h"
#include "hardware/worker_thread_internal.h"

namespace hw {

namespace {

struct Start {
    void (*work)(void*);
    void* context;
};

unsigned __stdcall run(void* start) {
    const Start mine = *static_cast<Start*>(start);
    delete static_cast<Start*>(start);
    mine.work(mine.context);
    return 0;
}

}  // namespace

void pauseMs(long ms) noexcept { ::Sleep(static_cast<DWORD>(ms)); }

bool startThread(void (*work)(void*), void* context) noexcept {
    Start* start = new (std::nothrow) Start{work, context};
    if (start == nullptr) return false;
    // The size is the stack's reservation, not only its first commit (which
    // would leave the reservation at the exe's default). EAGAIN: too many
    // threads for the moment.
    const auto attempt = [start] {
        const uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(kWorkerStackBytes), run, start,
                                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == 0) return errno != 0 ? errno : EINVAL;  // a failure that names no error is one for good
        // NOLINTNEXTLINE(performance-no-int-to-ptr): _beginthreadex gives the handle as an integer
        ::CloseHandle(reinterpret_cast<HANDLE>(thread));
        return 0;
    };
    if (retryThreadStart(attempt, pauseMs) == 0) return true;
    delete start;
    return false;
}

}  // namespace hw
