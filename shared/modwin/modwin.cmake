# Procedures of the module main windows.
list(APPEND OXLSHARED_SOURCES
  modwin/modwin.cpp
  modwin/module_window.cpp
  modwin/view.cpp
  modwin/rulers.cpp
  modwin/tool_menus.cpp
  modwin/ref_point.cpp
  modwin/screen_clamp.cpp)
list(APPEND OXLSHARED_TEST_SOURCES
  modwin/tests/view_test.cpp
  modwin/tests/tool_menus_test.cpp
  modwin/tests/ref_point_test.cpp
  modwin/tests/placement_clamp_test.cpp)
