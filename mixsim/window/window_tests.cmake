# The simulator window through the main program's real start-up, on the engine's fixture circuits.
if(OXL_BUILD_TESTS)
  oxl_add_test(mixsim_window_tests
    SOURCES tests/window_test.cpp
    LIBS O2Ksim oxlen_program_testkit)
  if(TARGET mixsim_window_tests)
    set_tests_properties(mixsim_window_tests PROPERTIES TIMEOUT 300)
    # The sample project that a first start copies into the user's job folder.
    add_dependencies(mixsim_window_tests oxl_spice_demo oxl_program_data oxl_pictures)
  endif()
endif()

# The sub-circuit tool and its circuit assignment dialog.
if(OXL_BUILD_TESTS)
  oxl_add_test(mixsim_subcircuit_tests
    SOURCES tests/sim_subcircuit_test.cpp
    LIBS O2Ksim oxlen_program_testkit)
  if(TARGET mixsim_subcircuit_tests)
    add_dependencies(mixsim_subcircuit_tests oxl_program_data oxl_pictures)
  endif()
endif()
