# The browser on designs built through the kernel, against a small stand-in of the simulator window.
oxl_add_test(mixsim_browser_tests
  SOURCES tests/browser_test.cpp
  LIBS O2Ksim oxl_testkit)

# The browser from the simulator window's Info menu, through the main program's real start-up.
if(OXL_BUILD_TESTS)
  oxl_add_test(mixsim_browser_window_tests
    SOURCES tests/browser_window_test.cpp
    LIBS O2Ksim oxlen_program_testkit)
endif()
