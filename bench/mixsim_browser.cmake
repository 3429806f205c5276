# Simulator design browser: the fills of the schematic components and nets tabs against a plain kernel walk,
# and the hierarchy tree of ten times more circuits.
if(TARGET O2Ksim AND TARGET oxl_testkit)
  oxl_add_bench(mixsim_browser_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/mixsim_browser_bench.cpp
      LIBS O2Ksim oxlkrn oxl_testkit Qt6::Widgets)
endif()
