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
  LIBS oxlen_main oxl_outside oxl_com oxl_testkit)

# The project model's windows and helpers; the library target is defined after this file is read.
cmake_language(DEFER CALL target_link_libraries oxlen_main PUBLIC oxlshared oxl_forms Qt6::Widgets)
