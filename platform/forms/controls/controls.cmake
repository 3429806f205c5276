# The controls draw through the kernel's drawing contexts (KDrawSurface), so oxl_forms links the kernel.
# Included where the control sources are listed, before the library exists: the link is added once the
# directory has been read.
cmake_language(DEFER CALL target_link_libraries oxl_forms PUBLIC oxlkrn)
