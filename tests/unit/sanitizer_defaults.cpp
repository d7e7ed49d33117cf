// Sanitizer settings built into the sanitized unit tests, so that they hold
// however the tests are started. A report aborts the process: a test then
// fails even where it expects the process to exit, since the death tests
// accept an exit status (the runtimes' own default on a report is status 1,
// the status some of them expect) but never a signal. The tests' bound on
// memory is the address sanitizer's own limit here: the runtime reserves far
// more address space than a test may use, so the address-space limit of the
// other builds (tests/bounded_test.cmake) cannot apply; past 2 GiB resident
// it reports "hard rss limit exhausted" and aborts.
extern "C" {

const char* __asan_default_options() {
  return "abort_on_error=1:halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:"
         "strict_string_checks=1:hard_rss_limit_mb=2048";
}

const char* __ubsan_default_options() {
  return "abort_on_error=1:halt_on_error=1:print_stacktrace=1";
}

}  // extern "C"
