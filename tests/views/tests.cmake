kelvane_add_test(test_views GUI
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/NoticeFrameTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MachineInfoPresentationTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkOrderActiveFrameTest.cpp
  LIBS kelvane_simulator)

# Benchmark (make bench), not a test.
add_executable(kelvane_bench_machine_page ${CMAKE_CURRENT_LIST_DIR}/MachinePageTickBench.cpp)
target_link_libraries(kelvane_bench_machine_page PRIVATE kelvane_gui kelvane_simulator)
target_include_directories(kelvane_bench_machine_page PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(kelvane_bench_machine_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
