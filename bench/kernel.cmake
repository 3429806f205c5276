# Kernel benchmarks: project-file save and load against plain SQLite, whole-design passes.
oxl_add_bench(kernel_persistence_bench SOURCES kernel_persistence_bench.cpp LIBS oxlkrn SQLite::SQLite3)
oxl_add_bench(kernel_design_bench SOURCES kernel_design_bench.cpp LIBS oxlkrn)
