# Project library compaction and the project properties' diagram change against a plain kernel walk.
if(TARGET oxlen_main)
  oxl_add_bench(project_library_bench SOURCES project_library_bench.cpp LIBS oxlen_main oxlkrn)
endif()
# A project open through the project model while a large project is open, against the kernel's load alone.
if(TARGET oxlen_main AND TARGET oxl_testkit)
  oxl_add_bench(project_open_bench SOURCES project_open_bench.cpp LIBS oxlen_main oxlkrn oxl_testkit)
endif()
