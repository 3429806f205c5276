list(APPEND O2KSIM_SOURCES analysis/install_hooks.cpp)
