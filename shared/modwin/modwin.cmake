# Procedures of the module main windows.
list(APPEND OXLSHARED_SOURCES
  modwin/modwin.cpp)
