# Component placer: cost of placing a layout as the number of components grows.
oxl_add_bench(placer_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/placer_bench.cpp
  LIBS oxl_placer_core)
