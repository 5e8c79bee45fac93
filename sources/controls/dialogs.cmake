# Message dialogs and input validation.
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DialogUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditUtils.cpp)
