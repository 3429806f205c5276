# The analysis part: runs against the real engine with a fake simulator window, and the set-up window.
oxl_add_test(mixsim_analysis_tests
  SOURCES
    tests/analysis_run_test.cpp
    tests/analysis_window_test.cpp
  LIBS O2Ksim oxl_testkit oxl_spicemodels)
if(TARGET mixsim_analysis_tests)
  set_tests_properties(mixsim_analysis_tests PROPERTIES TIMEOUT 300)
endif()

# The analysis window from the real simulator window, started through the main program.
# (main/ comes after mixsim/: the program's test kit is linked by name.)
if(OXL_BUILD_TESTS)
  oxl_add_test(mixsim_analysis_program_tests
    SOURCES
      tests/analysis_program_test.cpp
      tests/analysis_between_whole_test.cpp
    LIBS O2Ksim oxlen_program_testkit oxl_spicemodels)
  if(TARGET mixsim_analysis_program_tests)
    set_tests_properties(mixsim_analysis_program_tests PROPERTIES TIMEOUT 300)
  endif()
endif()
