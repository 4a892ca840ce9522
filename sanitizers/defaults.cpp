// Run-time defaults of the sanitizer builds, linked into every executable
// (the tool, the test double, the stand-in and each test program).
//
// The tool ends with std::_Exit while its workers may still be running, so
// no report may wait for the end of the process: each one stops the process
// at once, on standard error, with a failing exit status. Settings in
// ASAN_OPTIONS, UBSAN_OPTIONS or TSAN_OPTIONS still override these.

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:"
           "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:exitcode=86";
}

__attribute__((visibility("default"), used)) const char* __tsan_default_options() {
    return "halt_on_error=1:exitcode=66:second_deadlock_stack=1";
}

}  // extern "C"
