# The store, field operations, time accounting, and the synchroniser against the machine simulator.
kelvane_add_test(workorders_tests CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManagerTest.cpp)
kelvane_add_test(sync_tests CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkOrderRemoteManagerTest.cpp
  LIBS kelvane_simulator)
