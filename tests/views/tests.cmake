kelvane_add_test(test_views GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NoticeFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineInfoPresentationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderActiveFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderPresentationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderPagesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderEditFrameTest.cpp
  LIBS kelvane_simulator)

kelvane_add_test(work_order_edit_presentation_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkOrderEditPresentationTest.cpp)

kelvane_add_test(history_pages_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/HistoryPagesTest.cpp
  LIBS kelvane_simulator)
