# Helpers shared by the component folders.
#
#   tolvaren_library(<target> [QT] DIRS <dir>... DEPS <target>...)
#     A static library of every .cpp/.h in the listed folders (relative to the calling folder).
#     Sources are globbed, so adding a file needs no edit here. Headers are included from the
#     project root: #include "platform/text/Cp936.h".
#   tolvaren_tests(<target> DIRS <dir>... DEPS <target>...)
#     One GoogleTest program; each test becomes a CTest test, run with Qt's offscreen platform
#     and TOLVAREN_SOURCE_DIR pointing at the project root (for data-driven case files).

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
  if(TOLVAREN_SANITIZE)
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/LeakSuppressions.cpp)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest GTest::gtest_main)
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "TOLVAREN_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
endfunction()
