# The program's start-up to its first idle against a bare Qt main window of the same make-up.
if(TARGET Oxlen2000)
  oxl_add_bench(startup_bench SOURCES startup_bench.cpp LIBS Qt6::Widgets)
  add_dependencies(startup_bench Oxlen2000)
endif()
