# The sanitizer build (MX_SANITIZE=ON): the libraries (mxclient with the windows too), the
# command-line program, the updater and every mx_add_test, GUI tests included, compiled
# with AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer. The program
# mxstock, its package, the screenshots and the benchmarks are not built there. Qt and the
# other system libraries stay uninstrumented; their faults surface only where our code
# touches them.
# -fno-sanitize-recover=undefined: undefined behaviour ends the process instead of being
# printed and passed over, so the test that reached it fails.
# -O1 -g1: line numbers in the reports, and a quicker build than the release -O3.
add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
  -fno-omit-frame-pointer -O1 -g1)
add_link_options(-fsanitize=address,undefined)

# ASan and LSan write every report (of a test and of each program it starts, such as
# mxstock-cli, whose stderr the test keeps to itself) to <folder>/<test>.<pid>; the test
# sanitizer_reports runs after the others, prints them and fails when there is any.
# GCC's UBSan runtime writes to stderr whatever log_path says, so it aborts instead: a
# child that reaches undefined behaviour dies by a signal, which no test takes for an
# expected exit code.
set(MX_SANITIZER_REPORTS ${CMAKE_BINARY_DIR}/sanitizer-reports)
set(MX_SANITIZER_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tools/sanitizers)

# mx_sanitize_test(TEST): the runtime options and the report check for one registered test.
function(mx_sanitize_test test)
  set(log ${MX_SANITIZER_REPORTS}/${test})
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "ASAN_OPTIONS=log_path=${log}:detect_leaks=1:check_initialization_order=1:suppressions=${MX_SANITIZER_SUPPRESSIONS}/asan.supp"
    "LSAN_OPTIONS=suppressions=${MX_SANITIZER_SUPPRESSIONS}/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED mx_sanitizer_reports)
endfunction()

function(mx_add_sanitizer_report_tests)
  set(script ${CMAKE_SOURCE_DIR}/cmake/MxSanitizerReports.cmake)
  add_test(NAME sanitizer_reports_clear
    COMMAND ${CMAKE_COMMAND} -DMODE=clear -DDIR=${MX_SANITIZER_REPORTS} -P ${script})
  set_tests_properties(sanitizer_reports_clear PROPERTIES FIXTURES_SETUP mx_sanitizer_reports)
  add_test(NAME sanitizer_reports
    COMMAND ${CMAKE_COMMAND} -DMODE=check -DDIR=${MX_SANITIZER_REPORTS} -P ${script})
  set_tests_properties(sanitizer_reports PROPERTIES FIXTURES_CLEANUP mx_sanitizer_reports)
endfunction()
