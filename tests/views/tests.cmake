kelvane_add_test(test_views GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NoticeFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineInfoPresentationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderActiveFrameTest.cpp
  LIBS kelvane_simulator)
