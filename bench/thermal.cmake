# Thermal engine: the steady-state solve of generated boards against Eigen's own factorisation of the same
# matrix, and the cost of the temperature read-out as the number of components grows.
if(TARGET OXLTHM2K)
  oxl_add_bench(thermal_bench
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/thermal_bench.cpp
    LIBS OXLTHM2K oxlkrn)
endif()
