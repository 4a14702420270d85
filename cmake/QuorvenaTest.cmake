# One helper for every test executable: GoogleTest + discovery, with the offscreen
# platform and a fixed Brazilian locale in the test's environment.
find_package(GTest REQUIRED)
include(GoogleTest)

function(quorvena_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE quorvena_ui quorvena_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=pt_BR.UTF-8;LC_ALL=pt_BR.UTF-8;TZ=America/Sao_Paulo"
    DISCOVERY_EXTRA_ARGS ""
  )
endfunction()
