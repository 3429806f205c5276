# Module state and messaging, placement, fonts, help, the small shared windows and page pictures.
list(APPEND OXLSHARED_SOURCES
  services/module_state.cpp
  services/placement.cpp
  services/fonts.cpp
  services/help.cpp
  services/query_dialog.cpp
  services/input_box.cpp
  services/info_box.cpp
  services/splash.cpp
  services/page_bitmaps.cpp
  services/window_helpers.cpp
  services/letters.cpp)
list(APPEND OXLSHARED_TEST_SOURCES
  services/tests/module_state_test.cpp
  services/tests/placement_test.cpp
  services/tests/fonts_help_test.cpp
  services/tests/windows_test.cpp
  services/tests/page_bitmaps_test.cpp)

# The page-picture test writes picture bytes into a saved project file, which needs SQLite; the test
# program is defined after this file is read.
if(OXL_BUILD_TESTS)
  cmake_language(DEFER CALL target_link_libraries shared_tests PRIVATE SQLite::SQLite3)
endif()
