# quib_discover_tests(target): every GoogleTest case of `target` becomes its
# own CTest test (its own process, so singletons start fresh), run in the
# headless environment. gtest_discover_tests splits a list-valued
# ENVIRONMENT property into separate arguments, so the environment is set by
# an include file that runs after the discovered tests are defined.
set(QUIB_TEST_ENV "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;QUIB_RESOURCE_DIR=${QUIB_RESOURCE_DIR}")

function(quib_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
  set(env_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_env.cmake")
  file(WRITE "${env_file}"
    "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${QUIB_TEST_ENV}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${env_file}")
endfunction()
