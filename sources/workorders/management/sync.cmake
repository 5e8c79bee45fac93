# Work order synchroniser.
target_sources(kelvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/WorkOrderRemoteManager.cpp)
