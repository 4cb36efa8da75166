# Shared build helpers.

# Warnings are errors in the builds we develop and test with. GCC 12 at -O3
# (the benchmarks' Release build) reports overlapping copies and unset
# members inside the standard library's own strings and maps that cannot
# happen; there they stay warnings.
set(ORVIK_WARNINGS -Wall -Wextra $<$<NOT:$<CONFIG:Release>>:-Werror> -Wno-unused-parameter
    -Wno-missing-field-initializers)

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
#   ce_platform_service(NAME SOURCES ... [LIBS ...])
function(ce_platform_service name)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS" ${ARGN})
  add_library(ce_${name} OBJECT ${S_SOURCES})
  target_include_directories(ce_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(ce_${name} PUBLIC ce_platform_headers ${S_LIBS})
  orvik_warnings(ce_${name})
  set_property(GLOBAL APPEND PROPERTY CE_PLATFORM_SERVICES ce_${name})
  target_include_directories(ce_platform_headers INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(S_LIBS)
    set_property(GLOBAL APPEND PROPERTY CE_PLATFORM_LIBS ${S_LIBS})
  endif()
endfunction()

# A GoogleTest unit test, registered with CTest.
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
