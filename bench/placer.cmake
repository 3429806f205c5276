# Component placer: cost of placing a layout as the number of components grows, on the placer's own tables
# and, in a program of its own, through the library's exports on kernel layouts.
oxl_add_bench(placer_bench
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/placer_bench.cpp
  LIBS oxl_placer_core)
if(TARGET OXLLPLC2K)
  oxl_add_bench(placer_library_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/placer_library_bench.cpp
    LIBS oxl_placer_core OXLLPLC2K oxlkrn)
endif()
