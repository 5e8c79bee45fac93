# Pages and their protocol base.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderEditPresentation.cpp)
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ViewFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderActiveFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderListFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderEditFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderArchiveFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NoticeFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderReportsFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AlarmsFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HistoryGrid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineInfoPresentation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineInfoFrame.cpp)
  # The list and archive pages' shared grids and their rules.
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderPresentation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderGrids.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderBrowseFrame.cpp)
endif()
