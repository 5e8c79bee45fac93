# Settings model and settings page.
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFrame.cpp)
