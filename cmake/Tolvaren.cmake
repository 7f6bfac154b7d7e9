# Helpers shared by the component folders.
#
#   tolvaren_library(<target> [QT] DIRS <dir>... DEPS <target>...)
#     A static library of every .cpp/.h in the listed folders (relative to the calling folder).
#     Sources are globbed, so adding a file needs no edit here. Headers are included from the
#     project root: #include "platform/text/Cp936.h".
#   tolvaren_tests(<target> DIRS <dir>... DEPS <target>...)
#     One GoogleTest program; each test becomes a CTest test, run with Qt's offscreen platform
#     and TOLVAREN_SOURCE_DIR pointing at the project root (for data-driven case files). The
#     same root is compiled in as TOLVAREN_PROJECT_ROOT, for test discovery, which runs without
#     that environment (and __FILE__ may be relative under a compiler cache).

function(tolvaren_collect out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(tolvaren_library name)
  cmake_parse_arguments(ARG "QT" "" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  tolvaren_collect(sources ${ARG_DIRS})
  if(NOT sources)
    return()  # a component whose folders hold no code yet
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
endfunction()

# The main of every test program (a private temporary folder per test process).
if(NOT TARGET tolvaren_test_main)
  add_library(tolvaren_test_main STATIC ${CMAKE_CURRENT_LIST_DIR}/testmain/TestMain.cpp)
  target_link_libraries(tolvaren_test_main PUBLIC GTest::gtest)
endif()

function(tolvaren_tests name)
  cmake_parse_arguments(ARG "QT" "" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS tests)
  endif()
  tolvaren_collect(sources ${ARG_DIRS})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} tolvaren_test_main GTest::gmock GTest::gtest)
  target_compile_definitions(${name} PRIVATE TOLVAREN_PROJECT_ROOT="${PROJECT_SOURCE_DIR}")
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "TOLVAREN_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
endfunction()
