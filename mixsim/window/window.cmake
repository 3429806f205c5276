list(APPEND O2KSIM_SOURCES window/sim_module.cpp)
