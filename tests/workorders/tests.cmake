# Work order types and file, the store, field operations, time accounting, the API date-time type.
kelvane_add_test(workorders_tests CORE SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/APIDateTimeTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderTypesTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderManagerTest.cpp)

# Archive load and lookup benchmark (run by make bench), beside bare pugixml parsing as the reference.
if(TARGET benchmark::benchmark)
  add_executable(kelvane_bench_workorders ${CMAKE_CURRENT_LIST_DIR}/WorkOrderStoreBench.cpp)
  target_link_libraries(kelvane_bench_workorders PRIVATE kelvane_core benchmark::benchmark)
  set_target_properties(kelvane_bench_workorders PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
endif()
