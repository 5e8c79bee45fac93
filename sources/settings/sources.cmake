# Settings model and settings page.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SEncDec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsManager.cpp)
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFrame.cpp)
