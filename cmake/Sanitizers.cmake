# A sanitized build: -DTARVEL_SANITIZE=address,undefined (or thread) instruments every
# target of the tree, and the tests run with the sanitizer's options set (`make test
# SANITIZE=...` builds such a tree apart from the default one). A finding fails the test
# that met it. Qt itself is not instrumented: findings inside it are not the project's.
set(TARVEL_SANITIZE "" CACHE STRING "Sanitizers for the whole tree, comma-separated: address, undefined, thread")
set(TARVEL_SANITIZER_TIME_FACTOR 1)

if(TARVEL_SANITIZE)
  string(REPLACE "," ";" _sanitizers "${TARVEL_SANITIZE}")
  foreach(s IN LISTS _sanitizers)
    if(NOT s MATCHES "^(address|undefined|thread)$")
      message(FATAL_ERROR "TARVEL_SANITIZE: unknown sanitizer '${s}' (address, undefined, thread)")
    endif()
  endforeach()
  if("thread" IN_LIST _sanitizers AND "address" IN_LIST _sanitizers)
    message(FATAL_ERROR "TARVEL_SANITIZE: thread and address cannot be combined")
  endif()
  set(_flags "-fsanitize=${TARVEL_SANITIZE}" -fno-omit-frame-pointer)
  if("undefined" IN_LIST _sanitizers)
    list(APPEND _flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_flags})
  add_link_options(${_flags})
  # The runtime options reach the tests through the environment run-tests sets from this
  # file (a test's ENVIRONMENT property would lose all but its first entry).
  set(_supp "${PROJECT_SOURCE_DIR}/cmake/sanitizers")
  file(WRITE "${PROJECT_BINARY_DIR}/sanitizer-env.sh"
"# Written by the configure step: the sanitizers' runtime options for the tests of this tree.
export ASAN_OPTIONS='detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1'
export LSAN_OPTIONS='suppressions=${_supp}/lsan.supp:print_suppressions=0'
export UBSAN_OPTIONS='print_stacktrace=1:halt_on_error=1:suppressions=${_supp}/ubsan.supp'
export TSAN_OPTIONS='halt_on_error=0:second_deadlock_stack=1:report_signal_unsafe=0:suppressions=${_supp}/tsan.supp'
")
  set(TARVEL_SANITIZER_TIME_FACTOR 4)
  message(STATUS "Sanitizers: ${TARVEL_SANITIZE}")
endif()
