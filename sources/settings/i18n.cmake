# Translation catalogues and language switching.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextUtils.cpp)
