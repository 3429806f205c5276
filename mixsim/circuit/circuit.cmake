list(APPEND O2KSIM_SOURCES
  circuit/install_hooks.cpp
  circuit/sim_hier.cpp
  circuit/sim_preprocess.cpp
  circuit/SIMPREPROCES.cpp
  circuit/frmSimSetup.cpp
  circuit/sim_functions.cpp
  circuit/SIMVSED.cpp)
