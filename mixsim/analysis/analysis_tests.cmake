# The analysis part: runs against the real engine with a fake simulator window, and the set-up window.
oxl_add_test(mixsim_analysis_tests
  SOURCES
    tests/analysis_run_test.cpp
    tests/analysis_window_test.cpp
  LIBS O2Ksim oxl_testkit oxl_spicemodels)
if(TARGET mixsim_analysis_tests)
  set_tests_properties(mixsim_analysis_tests PROPERTIES TIMEOUT 300)
endif()
