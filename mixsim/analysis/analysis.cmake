list(APPEND O2KSIM_SOURCES
  analysis/install_hooks.cpp
  analysis/analysis_records.cpp
  analysis/analysis_run.cpp
  analysis/frmSimAnalysis.cpp)
