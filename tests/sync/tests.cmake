# The work order synchroniser against the machine simulator.
kelvane_add_test(sync_tests CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkOrderRemoteManagerTest.cpp
  LIBS kelvane_simulator)
