# Machine history on SQLite and the report arithmetic (no widgets).
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HistoryRecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HistoryReports.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MachineHistory.cpp)
