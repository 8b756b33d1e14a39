# quib_discover_tests(target): every GoogleTest case of `target` becomes its
# own CTest test (its own process, so singletons start fresh), run in the
# headless environment, and `target`_whole runs them all in one process
# (not in a sanitised build, below). gtest_discover_tests splits a list-valued
# ENVIRONMENT property into separate arguments, so the environment is set by
# an include file that runs after the discovered tests are defined.
set(QUIB_TEST_ENV "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;QUIB_RESOURCE_DIR=${QUIB_RESOURCE_DIR}")

# Sanitised runs: every finding fails its test, and the quib and assetgen
# children the tests start inherit the same options. A sanitizer exit status
# of its own keeps a finding in a child from passing for one of the game's
# exit codes (1 to 3). Leaks are reported except those the suppressions file
# puts down to system libraries.
if(QUIB_SANITIZE)
  set(QUIB_SANITIZER_EXIT 66)
  set(QUIB_LSAN_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/tests/sanitizer/lsan.supp")
  list(APPEND QUIB_TEST_ENV
    "ASAN_OPTIONS=detect_leaks=1:exitcode=${QUIB_SANITIZER_EXIT}:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=${QUIB_SANITIZER_EXIT}"
    "LSAN_OPTIONS=suppressions=${QUIB_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()

function(quib_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake")
  file(WRITE "${env_file}"
    "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${QUIB_TEST_ENV}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
  # The same cases once more, all in one process as a newcomer runs the
  # program: a case that leaves state behind for the next fails this one.
  # Not sanitised: a case that forks after earlier ones started the HTTP
  # worker has the child's leak check see the worker's objects, whose thread
  # the child lacks, as leaks.
  if(NOT QUIB_SANITIZE)
    add_test(NAME ${target}_whole COMMAND ${target})
    # The longest test: started first, it runs beside the many short ones.
    set_tests_properties(${target}_whole PROPERTIES ENVIRONMENT "${QUIB_TEST_ENV}" COST 1000)
  endif()
endfunction()
