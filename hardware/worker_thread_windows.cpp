#include <cerrno>
#include <new>

#include <process.h>
#include <windows.h>

#include "hardware/worker_thread.h"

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

bool startThread(void (*work)(void*), void* context) noexcept {
    Start* start = new (std::nothrow) Start{work, context};
    if (start == nullptr) return false;
    // The size is the stack's reservation, not only its first commit (which
    // would leave the reservation at the exe's default). EAGAIN: too many
    // threads for the moment.
    for (DWORD waitMs = static_cast<DWORD>(kThreadStartRetry.firstWaitMs);; waitMs *= 2) {
        const uintptr_t thread = ::_beginthreadex(nullptr, static_cast<unsigned>(kWorkerStackBytes), run, start,
                                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread != 0) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): _beginthreadex gives the handle as an integer
            ::CloseHandle(reinterpret_cast<HANDLE>(thread));
            return true;
        }
        if (errno != EAGAIN || waitMs > static_cast<DWORD>(kThreadStartRetry.lastWaitMs)) break;
        ::Sleep(waitMs);
    }
    delete start;
    return false;
}

}  // namespace hw
