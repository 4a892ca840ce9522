// For runner_windows.cpp and its tests only.
#pragma once

#include <string>

#include <windows.h>

#include "powershell/process_windows.h"

namespace ps::win {

// The calls of a query that the system may refuse for the moment, made
// through here so that a test can have them refused as the system would.
struct QueryCalls {
    decltype(&::CreatePipe) createPipe = ::CreatePipe;
    decltype(&::CreateThread) createThread = ::CreateThread;
    Started (*startProcess)(const std::wstring& file, std::wstring commandLine, HANDLE in, HANDLE out, HANDLE err,
                            HANDLE job) = win::startProcess;
};
extern QueryCalls queryCalls;

}  // namespace ps::win
