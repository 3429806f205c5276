# Kernel library files: the list generator's open-ask-close pattern against reading the file, part information.
oxl_add_bench(kernel_library_bench SOURCES kernel_library_bench.cpp LIBS oxlkrn)
