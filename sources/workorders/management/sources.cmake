# Work order store and synchroniser.
# The work order types live beside the memento but are listed here, with the store that uses them.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/../model/WorkOrderTypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TimeUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManager.cpp)
