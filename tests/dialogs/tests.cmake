kelvane_add_test(dialogs_gui_test GUI SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DialogUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditUtilsTest.cpp)
