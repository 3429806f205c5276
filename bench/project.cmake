# Project library compaction and the project properties' diagram change against a plain kernel walk.
if(TARGET oxlen_main)
  oxl_add_bench(project_library_bench SOURCES project_library_bench.cpp LIBS oxlen_main oxlkrn)
endif()
