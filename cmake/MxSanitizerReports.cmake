# cmake -DMODE=clear|check -DDIR=<folder> -P MxSanitizerReports.cmake
# clear: an empty report folder before the sanitized tests run.
# check: after them, prints every report the sanitizer runtimes wrote and fails if any.
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE ${DIR})
  file(MAKE_DIRECTORY ${DIR})
  return()
endif()
file(GLOB reports ${DIR}/*)
if(NOT reports)
  message("No sanitizer reports.")
  return()
endif()
foreach(report ${reports})
  file(READ ${report} text)
  message("==== ${report}\n${text}")
endforeach()
list(LENGTH reports n)
message(FATAL_ERROR "${n} sanitizer report(s) in ${DIR} (named <test>.<process id>)")
