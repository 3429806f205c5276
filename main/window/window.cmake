# The main window of the main program: start-up and shut-down, explorer profile, task tree and popup,
# menus and task toolbar, backup timer, keyboard commands, about box and the first start's seeding.
# The window drives the module host; without it (an older tree) nothing of the window is built.
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/../host/module_host.h)
  return()
endif()
list(APPEND OXLEN_MAIN_SOURCES
  window/profile.cpp
  window/backup.cpp
  window/firststart.cpp
  window/OXLLABEL.cpp
  window/OXLPRJMAIN.cpp)
# The library target is defined after this file is read.
cmake_language(DEFER CALL target_link_libraries oxlen_main PUBLIC oxlshared oxl_forms oxl_os oxl_com oxl_outside
               Qt6::Widgets)
# The simulator's engine keeps its work in the project; the main window saves it before saves and backups
# through the module libraries, which bring the engine: the program does not load it at start-up.

oxl_add_test(window_tests
  SOURCES
    window/tests/profile_test.cpp
    window/tests/backup_test.cpp
    window/tests/window_test.cpp
    window/tests/shell_rows_test.cpp
  LIBS oxlen_main oxlsim oxl_outside oxl_com oxl_testkit)
if(TARGET window_tests)
  target_compile_definitions(window_tests PRIVATE OXL_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin"
                                                 OXL_DATA_SOURCE_DIR="${PROJECT_SOURCE_DIR}/data")
  add_dependencies(window_tests oxl_program_data)
endif()
