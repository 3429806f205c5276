list(APPEND O2KSIM_SOURCES browser/install_hooks.cpp browser/SchInfo.cpp)
