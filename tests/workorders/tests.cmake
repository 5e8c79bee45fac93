# Work order types and file, the store, field operations, time accounting, the API date-time type.
kelvane_add_test(workorders_tests CORE SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/APIDateTimeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderTypesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManagerTest.cpp)
