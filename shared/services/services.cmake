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
  services/window_helpers.cpp)
list(APPEND OXLSHARED_TEST_SOURCES
  services/tests/module_state_test.cpp)
