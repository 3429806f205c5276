list(APPEND O2KSIM_SOURCES circuit/install_hooks.cpp)
