# The work order synchroniser against the machine simulator.
kelvane_add_test(sync_tests CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkOrderRemoteManagerTest.cpp
  LIBS kelvane_simulator)

# One pass against 1,000 and 10,000 unchanged orders (run by make bench).
if(TARGET benchmark::benchmark)
  add_executable(kelvane_bench_sync ${CMAKE_CURRENT_LIST_DIR}/SyncBench.cpp)
  target_link_libraries(kelvane_bench_sync PRIVATE kelvane_core kelvane_simulator benchmark::benchmark)
  set_target_properties(kelvane_bench_sync PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
endif()
