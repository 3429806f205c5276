# The library list generator: part list with the check and symbol list with its parts, against reading the
# same library files.
if(TARGET O2Klibdc)
  oxl_add_bench(liblist_bench SOURCES liblist_bench.cpp LIBS O2Klibdc oxlkrn Qt6::Core)
endif()
