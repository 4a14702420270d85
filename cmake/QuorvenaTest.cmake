# One helper for every test executable: GoogleTest + discovery on the offscreen platform.
# The shared test main (tests/support/TestMain.cpp) fixes the Brazilian locale and time zone.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quorvena_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE quorvena_ui quorvena_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    DISCOVERY_EXTRA_ARGS ""
  )
endfunction()
