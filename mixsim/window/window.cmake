list(APPEND O2KSIM_SOURCES
  window/sim_module.cpp
  window/sim_errors.cpp
  window/sim_settings.cpp
  window/sim_symbol_labels.cpp
  window/test_points.cpp
  window/test_point_tools.cpp
  window/test_point_operations.cpp
  window/SIMMAIN.cpp
  window/simmain_menus.cpp
  window/simmain_view_input.cpp
  window/simmain_drawing.cpp
  window/simmain_design.cpp
  window/simmain_files.cpp
  window/clsOxlsim.cpp)
