kelvane_add_test(controls_core_test CORE SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/SysUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetUtilsTest.cpp)
kelvane_add_test(controls_gui_test GUI SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AggButtonsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HTMLUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProgressFrameTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SVGImagesRepositoryTest.cpp)
kelvane_add_test(dialogs_gui_test GUI SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/DialogUtilsTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EditUtilsTest.cpp)
