# Application shell: the main window (main.cpp is the executable's own source).
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExeInfo.cpp)
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/DesktopView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DesktopViewForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Program.cpp)
endif()
