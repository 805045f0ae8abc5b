# Shared build helpers.

# Every target of ours: warnings, explicit string encodings.
function(mx_target_defaults target)
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING QT_USE_QSTRINGBUILDER)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Winvalid-pch)
endfunction()

function(mx_add_optional_subdirectory dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Sources of a library folder: every .cpp below it, so a new file needs no edit here.
function(mx_glob_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# mx_add_test(NAME name SOURCES ... LIBS ... [DATABASE] [GUI] [TIMEOUT s])
# DATABASE registers the test twice: on a fresh SQLite account set (name_sqlite) and
# on the private PostgreSQL server that ./test starts (name_pg).
# GUI: the test drives windows and links mxclient and Qt Widgets (support: mxtestsupport).
# Without it the test links no widgets (support: mxtestcore). Both kinds also run in the
# sanitizer build (MX_SANITIZE), with the runtime options of mx_sanitize_test.
function(mx_add_test)
  cmake_parse_arguments(T "DATABASE;GUI" "NAME;TIMEOUT;EDITION" "SOURCES;LIBS" ${ARGN})
  if(T_GUI AND NOT TARGET mxtestsupport)
    return()
  endif()
  set(support mxtestcore)
  if(T_GUI)
    set(support mxtestsupport)
  endif()
  set(srcs "")
  foreach(src ${T_SOURCES})
    if(IS_ABSOLUTE ${src})
      list(APPEND srcs ${src})
    else()
      list(APPEND srcs ${CMAKE_CURRENT_LIST_DIR}/${src})
    endif()
  endforeach()
  add_executable(${T_NAME} ${srcs})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${support} ${T_LIBS} Qt6::Test)
  mx_target_defaults(${T_NAME})
  target_precompile_headers(${T_NAME} REUSE_FROM ${support})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "MX_APP_DIR=${MX_APP_DIR}" "MX_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "LANG=C.UTF-8")
  # DATABASE runs the test on both editions; EDITION sqlite|pg on the one it has cases for.
  if(T_EDITION AND NOT T_EDITION MATCHES "^(sqlite|pg)$")
    message(FATAL_ERROR "mx_add_test(${T_NAME}): EDITION must be sqlite or pg")
  endif()
  set(tests "")
  if(T_DATABASE OR T_EDITION)
    if(NOT T_EDITION OR T_EDITION STREQUAL "sqlite")
      add_test(NAME ${T_NAME}_sqlite COMMAND ${T_NAME})
      set_tests_properties(${T_NAME}_sqlite PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${env};MX_TEST_EDITION=326")
      list(APPEND tests ${T_NAME}_sqlite)
    endif()
    if(NOT T_EDITION OR T_EDITION STREQUAL "pg")
      add_test(NAME ${T_NAME}_pg COMMAND ${T_NAME})
      set_tests_properties(${T_NAME}_pg PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "${env};MX_TEST_EDITION=929")
      list(APPEND tests ${T_NAME}_pg)
    endif()
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
    set(tests ${T_NAME})
  endif()
  # A test whose start skipped everything (no server to test against, say) shows as
  # skipped, not as passed; Qt Test prints the skip of initTestCase and nothing ran after it.
  set_tests_properties(${tests} PROPERTIES SKIP_REGULAR_EXPRESSION "SKIP   : [A-Za-z0-9_]+::initTestCase\\(\\)")
  if(MX_SANITIZE)
    foreach(test ${tests})
      mx_sanitize_test(${test})
    endforeach()
  endif()
endfunction()
