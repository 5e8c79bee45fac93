# Application shell.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExeInfo.cpp)
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DesktopView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewFrame.cpp)
