# Shared build helpers.

# Warnings are errors in the builds we develop and test with. GCC 12 at -O3
# (the benchmarks' Release build) reports overlapping copies and unset
# members inside the standard library's own strings and maps that cannot
# happen; there they stay warnings.
set(ORVIK_WARNINGS -Wall -Wextra $<$<NOT:$<CONFIG:Release>>:-Werror> -Wno-unused-parameter
    -Wno-missing-field-initializers)

# Test builds (every build but Release) record the texts that the window
# system's controls draw cut off; the check that no screen shows one runs there.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(ORVIK_TEXT_FIT_CHECK OFF)
else()
  set(ORVIK_TEXT_FIT_CHECK ON)
endif()

# A library of the set unloads on its last FreeLibrary, so that a new load
# attaches it afresh. GCC makes inline variables and the statics of inline
# functions (ours and the standard library's) "unique" symbols, which keep a
# library loaded for the rest of the process; build everything without them.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

# Adds every immediate child folder of the current source folder that has a
# CMakeLists.txt, in name order.
function(orvik_add_children)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Our warnings on a target.
function(orvik_warnings target)
  target_compile_options(${target} PRIVATE ${ORVIK_WARNINGS})
endfunction()

# A platform service: an object library folded into the one shared platform
# library (libceplatform.so), so that a process has one copy of its state
# however many of our libraries it loads.
#   ce_platform_service(NAME [USES service ...] SOURCES ... [LIBS ...])
#
# USES names every other service whose headers the service's own code
# includes, directly or through another service's header (e.g. `USES base
# clock`; none for a service at the bottom). A service's sources see its own include/ and src/ folders and the
# include/ folders of the services it names, nothing else: including the
# header of a service that is not listed fails to compile. The lists are the
# platform's layering: platform/CMakeLists.txt refuses a name that is no
# service and a list that closes a cycle, so no service includes one above
# it. A new service (or a new board model) adds its folder with its list.
# Users of the platform outside platform/ (the deliverables, termsim, tests)
# link ceplatform and see every service's public headers.
function(ce_platform_service name)
  cmake_parse_arguments(S "" "" "USES;SOURCES;LIBS" ${ARGN})
  add_library(ce_${name} OBJECT ${S_SOURCES})
  target_include_directories(ce_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_include_directories(ce_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  foreach(used ${S_USES})
    target_include_directories(ce_${name} PRIVATE ${ORVIK_PLATFORM_DIR}/${used}/include)
  endforeach()
  target_link_libraries(ce_${name} PUBLIC Threads::Threads ${S_LIBS})
  orvik_warnings(ce_${name})
  set_property(GLOBAL APPEND PROPERTY CE_PLATFORM_SERVICES ${name})
  set_property(GLOBAL PROPERTY CE_PLATFORM_USES_${name} ${S_USES})
  target_include_directories(ce_platform_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(S_LIBS)
    set_property(GLOBAL APPEND PROPERTY CE_PLATFORM_LIBS ${S_LIBS})
  endif()
endfunction()

# Refuses a USES list that names no service or closes a cycle (called once
# every service is declared).
function(ce_check_platform_layering)
  get_property(services GLOBAL PROPERTY CE_PLATFORM_SERVICES)
  foreach(s ${services})
    get_property(uses GLOBAL PROPERTY CE_PLATFORM_USES_${s})
    foreach(u ${uses})
      if(NOT u IN_LIST services)
        message(FATAL_ERROR "platform service ${s} uses ${u}, which is no platform service")
      endif()
      if(u STREQUAL s)
        message(FATAL_ERROR "platform service ${s} names itself in USES")
      endif()
    endforeach()
  endforeach()
  # Kahn's order: take the services whose uses are all taken; what is left
  # holds a cycle.
  set(left ${services})
  set(taken "")
  set(progress TRUE)
  while(left AND progress)
    set(progress FALSE)
    foreach(s ${left})
      get_property(uses GLOBAL PROPERTY CE_PLATFORM_USES_${s})
      set(ready TRUE)
      foreach(u ${uses})
        if(NOT u IN_LIST taken)
          set(ready FALSE)
        endif()
      endforeach()
      if(ready)
        list(APPEND taken ${s})
        list(REMOVE_ITEM left ${s})
        set(progress TRUE)
      endif()
    endforeach()
  endwhile()
  if(left)
    message(FATAL_ERROR "platform services that use each other in a cycle: ${left}")
  endif()
endfunction()

# A GoogleTest unit test, registered with CTest. A test whose code or whose
# code under test runs threads carries LABELS threads.
#   orvik_test(NAME SOURCES ... [LIBS ...] [LABELS ...])
function(orvik_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  orvik_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ORVIK_BIN=${CMAKE_BINARY_DIR}/bin;ORVIK_LIB=${CMAKE_BINARY_DIR}/lib")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  # The tests labelled "threads" (scripts/test-threads runs them under
  # ThreadSanitizer) and what they start: target orvik_threaded_tests.
  if("threads" IN_LIST T_LABELS)
    if(NOT TARGET orvik_threaded_tests)
      add_custom_target(orvik_threaded_tests)
    endif()
    add_dependencies(orvik_threaded_tests ${name})
  endif()
endfunction()

# A program of the set: build/bin/<name>, linked with the platform. Every
# program listed this way gets a program file (\Windows\<name>.exe) in each
# terminal that `termsim init` makes (the list is build/bin/programs.list).
#   orvik_program(NAME SOURCES ... [LIBS ...])
function(orvik_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ceplatform ${P_LIBS})
  orvik_warnings(${name})
  set_property(GLOBAL APPEND PROPERTY ORVIK_PROGRAMS ${name})
  get_property(deferred GLOBAL PROPERTY ORVIK_PROGRAM_LIST_DEFERRED)
  if(NOT deferred)
    set_property(GLOBAL PROPERTY ORVIK_PROGRAM_LIST_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL orvik_write_program_list)
  endif()
endfunction()

function(orvik_write_program_list)
  get_property(programs GLOBAL PROPERTY ORVIK_PROGRAMS)
  list(SORT programs)
  list(JOIN programs "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/bin/programs.list CONTENT "${text}\n")
endfunction()
