# Project helpers: one target per folder, declared in that folder's CMakeLists.txt with its
# sources listed, so a file joins a target only when someone writes it there.
#
#   tarvel_add_library(platform_db ALIAS Tarvel::PlatformDb
#       SOURCES TField.h TField.cpp ...
#       DEPENDS Tarvel::PlatformCore Qt6::Core)
#       a static, position-independent library (SHARED for the module and the companions);
#       its include root is src/ for folders under src/, the repository root otherwise.
#   tarvel_add_executable(tarvel-menu SOURCES main.cpp DEPENDS Tarvel::MenuHost)
#   tarvel_add_test(test_platform_db SOURCES ... DEPENDS Tarvel::PlatformDb [WIDGETS] [LOCAL_SERVER]
#                   [LABELS server])
#       one GoogleTest executable whose tests are registered with CTest; WIDGETS runs them
#       on the offscreen platform; LOCAL_SERVER serves protocol LOCAL in the test process,
#       as the programs do.
#
# Every library and program must be named in the layer list (cmake/Layers.cmake); at the
# end of the configure step each one's links are held against it, and a link to a target
# of a higher layer stops the configure with a message naming both.

set(TARVEL_WARNINGS -Wall -Wextra -Wno-unused-parameter)

include("${CMAKE_CURRENT_LIST_DIR}/Sanitizers.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/Layers.cmake")

function(tarvel_add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS "${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt")
      add_subdirectory("${PROJECT_SOURCE_DIR}/${dir}" "${PROJECT_BINARY_DIR}/${dir}")
    endif()
  endforeach()
endfunction()

function(_tarvel_include_root out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  if(rel MATCHES "^src/")
    set(${out} "${PROJECT_SOURCE_DIR}/src" PARENT_SCOPE)
  else()
    set(${out} "${PROJECT_SOURCE_DIR}" PARENT_SCOPE)
  endif()
endfunction()

# Sources are written relative to the folder; a listed file that does not exist is an
# error at once rather than at the first build.
function(_tarvel_sources out name)
  if(NOT ARGN)
    message(FATAL_ERROR "${name}: no SOURCES listed")
  endif()
  set(srcs)
  foreach(src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${src}")
      set(src "${CMAKE_CURRENT_SOURCE_DIR}/${src}")
    endif()
    if(NOT EXISTS "${src}")
      message(FATAL_ERROR "${name}: source ${src} does not exist")
    endif()
    list(APPEND srcs "${src}")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(tarvel_add_library name)
  cmake_parse_arguments(ARG "SHARED" "ALIAS;OUTPUT_NAME" "DEPENDS;PRIVATE_DEPENDS;SOURCES" ${ARGN})
  _tarvel_sources(srcs ${name} ${ARG_SOURCES})
  if(ARG_SHARED)
    add_library(${name} SHARED ${srcs})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  if(ARG_ALIAS)
    add_library(${ARG_ALIAS} ALIAS ${name})
  endif()
  _tarvel_include_root(root)
  target_include_directories(${name} PUBLIC "${root}")
  target_compile_options(${name} PRIVATE ${TARVEL_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS} PRIVATE ${ARG_PRIVATE_DEPENDS})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  _tarvel_register_layered(${name})
endfunction()

function(tarvel_add_executable name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "DEPENDS;SOURCES" ${ARGN})
  _tarvel_sources(srcs ${name} ${ARG_SOURCES})
  add_executable(${name} ${srcs})
  _tarvel_include_root(root)
  target_include_directories(${name} PRIVATE "${root}")
  target_compile_options(${name} PRIVATE ${TARVEL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
  _tarvel_register_layered(${name})
endfunction()

function(tarvel_add_test name)
  cmake_parse_arguments(ARG "WIDGETS;LOCAL_SERVER" "TIMEOUT" "DEPENDS;SOURCES;LABELS" ${ARGN})
  _tarvel_sources(srcs ${name} ${ARG_SOURCES})
  if(ARG_LOCAL_SERVER)
    list(APPEND ARG_DEPENDS tarvel_testsupport_localserver)
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${TARVEL_WARNINGS})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} tarvel_testsupport GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/tests")
  # One value only: the test discovery keeps just the first entry of a list (widget tests
  # get the offscreen platform from the test main).
  set(env "TARVEL_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures")
  if(ARG_WIDGETS)
    target_compile_definitions(${name} PRIVATE TARVEL_WIDGET_TEST=1)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  math(EXPR timeout "${ARG_TIMEOUT} * ${TARVEL_SANITIZER_TIME_FACTOR}")
  set(labels ${ARG_LABELS})
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${timeout} LABELS "${labels}")
endfunction()
