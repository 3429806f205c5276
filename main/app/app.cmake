# The program Oxlen2000: its main window and everything behind it live in oxlen_main.
if(NOT EXISTS ${CMAKE_CURRENT_LIST_DIR}/../host/module_host.h)
  return()
endif()
# The start-up lives in the library, so that the end-to-end tests start the program as main() does.
target_sources(oxlen_main PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app/startup.cpp)
# The program loads its library (beside it in bin/) itself, once the heap's setting is made.
add_executable(Oxlen2000 ${CMAKE_CURRENT_SOURCE_DIR}/app/main.cpp)
target_link_libraries(Oxlen2000 PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(Oxlen2000 PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
set_target_properties(Oxlen2000 PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# The installation data (added after this folder) lies beside the program in bin/.
add_dependencies(Oxlen2000 oxlen_main oxl_outside oxl_com oxl_os oxl_ui oxl_program_data oxl_sample_libraries)

# The program as a newcomer starts it: a fresh home folder, first-start seeding, then its exit command.
if(OXL_BUILD_TESTS)
  add_test(NAME oxlen2000_first_start
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:Oxlen2000> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/first_start
            -P ${CMAKE_CURRENT_SOURCE_DIR}/app/first_start_test.cmake)
  set_tests_properties(oxlen2000_first_start PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 60)
endif()

# End-to-end tests: the real program through its start-up on the real Qt platform (offscreen), a fresh
# home folder per test. The fixture is a library of its own, so every module's end-to-end test can use it.
if(OXL_BUILD_TESTS)
  add_library(oxlen_program_testkit STATIC ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/program_fixture.cpp
                                           ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/dialog_walk.cpp)
  target_link_libraries(oxlen_program_testkit PUBLIC oxlen_main oxl_outside oxl_com oxl_testkit GTest::gtest
                                                     Qt6::Widgets Qt6::Test)
  target_include_directories(oxlen_program_testkit PUBLIC ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
  target_compile_definitions(oxlen_program_testkit PRIVATE OXL_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin")
  add_dependencies(oxlen_program_testkit oxl_program_data oxl_sample_libraries Oxlen2000)
endif()
oxl_add_test(program_tests
  SOURCES
    app/tests/program_test.cpp
    app/tests/project_dialogs_program_test.cpp
  LIBS oxlen_program_testkit)
# Every dialog of the program opened and walked: whole texts, and controls left unchanged change nothing.
oxl_add_test(dialog_walk_tests
  SOURCES
    app/tests/dialog_walk_test.cpp
  LIBS oxlen_program_testkit O2Kbrwsr)
oxl_add_test(custom_tool_tests
  SOURCES
    app/tests/custom_tool_test.cpp
  LIBS oxlen_program_testkit)
oxl_add_test(project_names_tests
  SOURCES
    app/tests/project_names_test.cpp
  LIBS oxlen_program_testkit)
if(TARGET program_tests AND TARGET oxl_command_probe)
  # The second process of the command channel's test.
  target_compile_definitions(program_tests PRIVATE OXL_COMMAND_PROBE="$<TARGET_FILE:oxl_command_probe>")
  add_dependencies(program_tests oxl_command_probe)
endif()
# A program of its own: it sees which libraries the start-up loads before any other test loads more.
oxl_add_test(module_loading_tests
  SOURCES
    app/tests/module_loading_test.cpp
  LIBS oxlen_program_testkit)
oxl_add_test(startup_steps_tests
  SOURCES
    app/tests/startup_steps_test.cpp
  LIBS oxlen_program_testkit)
oxl_add_test(values_stick_tests
  SOURCES
    app/tests/values_stick_test.cpp
  LIBS O2Ktherm oxlen_program_testkit)
if(TARGET values_stick_tests)
  # The thermal records are followed on the shipped board sample.
  add_dependencies(values_stick_tests oxl_board_demo)
endif()

# The windows under a window manager: the program on a virtual X server (Xvfb) managed by openbox, which the
# test program starts itself; without them every test is skipped with the reason.
if(TARGET oxlen_program_testkit AND TARGET spice_fixtures)
  add_executable(window_manager_tests
    ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/x_session.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/x_session_main.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/app/tests/window_manager_test.cpp)
  target_link_libraries(window_manager_tests PRIVATE oxlen_program_testkit spice_fixtures O2Kspced O2Kbrwsr
                                                     O2Kwrimp O2Ksim GTest::gtest Qt6::Widgets Qt6::Test)
  target_include_directories(window_manager_tests PRIVATE ${PROJECT_SOURCE_DIR} ${OXL_EXPORT_DIR})
  target_compile_definitions(window_manager_tests PRIVATE OXL_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin"
                                                          OXL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  oxl_use_pch(window_manager_tests)
  add_test(NAME window_manager_tests COMMAND window_manager_tests)
  set_tests_properties(window_manager_tests PROPERTIES TIMEOUT 600)
  # The modules start on the shipped samples.
  add_dependencies(window_manager_tests oxl_board_demo oxl_spice_demo)
endif()
