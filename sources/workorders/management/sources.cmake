# Work order store, time accounting and synchroniser.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TimeUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderFolders.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManagerFields.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManagerSorting.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderRemoteManager.cpp)
