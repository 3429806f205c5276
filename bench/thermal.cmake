# Thermal engine: the steady-state solve of generated boards against Eigen's own factorisation of the same
# matrix, and the cost of the temperature read-out as the number of components grows.
if(TARGET OXLTHM2K)
  oxl_add_bench(thermal_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thermal_bench.cpp
    LIBS OXLTHM2K oxlkrn)
endif()

# The thermal window's repaint of the isotherm display against the kernel's own drawing of the board.
if(TARGET O2Ktherm)
  oxl_add_bench(thermal_view_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thermal_view_bench.cpp
    LIBS O2Ktherm OXLTHM2K oxlkrn Qt6::Gui)
endif()
