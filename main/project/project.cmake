# The project model and explorer of the main program: lifecycle, label and hierarchy stack, helpers,
# explorer model and tree, circuits and pages, page maintenance, pictures, circuit dialog, password prompt,
# project properties, aperture tables, library compaction, older-database upgrade, rescale and item builders.
list(APPEND OXLEN_MAIN_SOURCES
  project/project_label.cpp
  project/project_helpers.cpp
  project/pictures.cpp
  project/page_maintenance.cpp
  project/explorer_model.cpp
  project/project_model.cpp
  project/OPTNINPT.cpp
  project/OXLHIER.cpp
  project/OPTNSMB.cpp
  project/compaction.cpp
  project/diagram_props.cpp
  project/PropOxlMain.cpp
  project/POSTAPT.cpp
  project/upgrade.cpp
  project/project_actions.cpp)

oxl_add_test(project_tests
  SOURCES
    project/tests/label_test.cpp
    project/tests/lifecycle_test.cpp
    project/tests/pages_test.cpp
    project/tests/explorer_test.cpp
    project/tests/dialog_test.cpp
    project/tests/module_actions_test.cpp
    project/tests/module_host_test.cpp
    project/tests/optnsmb_test.cpp
    project/tests/compaction_test.cpp
    project/tests/close_box_test.cpp
  LIBS oxlen_main oxl_outside oxl_com oxl_testkit)

# The properties, aperture, compaction and upgrade windows through the real main window.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../window/OXLPRJMAIN.h)
  oxl_add_test(props_window_tests
    SOURCES project/tests/props_window_test.cpp project/tests/dcode_enter_test.cpp
      project/tests/dialog_keys_test.cpp
    LIBS oxlen_main oxl_outside oxl_com oxl_testkit SQLite::SQLite3)
  if(TARGET props_window_tests)
    target_compile_definitions(props_window_tests PRIVATE OXL_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin")
    add_dependencies(props_window_tests oxl_program_data)
  endif()
endif()

# The upgrade of older projects searches the thermal libraries through the thermal engine when it is built;
# the engine comes with the module libraries, loaded for the search, not at start-up.
if(TARGET OXLTHM2K)
  cmake_language(DEFER CALL target_compile_definitions oxlen_main PRIVATE OXL_HAVE_THERMAL_ENGINE=1)
endif()

# The project model's windows and helpers; the library target is defined after this file is read.
cmake_language(DEFER CALL target_link_libraries oxlen_main PUBLIC oxlshared oxl_forms Qt6::Widgets)
