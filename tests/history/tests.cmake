kelvane_add_test(history_test CORE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/HistoryRecorderTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HistoryReportsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HistoryStoreTest.cpp)

# Killed with SIGKILL by the store test while it writes.
add_executable(history_kill_writer ${CMAKE_CURRENT_LIST_DIR}/HistoryKillWriter.cpp)
target_link_libraries(history_kill_writer PRIVATE kelvane_core kelvane_strict)
set_target_properties(history_kill_writer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
add_dependencies(history_test history_kill_writer)
