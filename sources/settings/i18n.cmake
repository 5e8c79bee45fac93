# Translation catalogues and language switching.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextLanguages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextUtils.cpp)
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextComponents.cpp)
