# The machine client, its records, the JSON path reader, the version check and the date-time type.
kelvane_add_test(api_json_reader_test CORE SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/APIJSONReaderTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIVersionTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIDateTimeTest.cpp)
kelvane_add_test(api_client_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/APITCPEngineClientTest.cpp
  LIBS kelvane_simulator)
kelvane_add_test(api_queries_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/APIQueriesTest.cpp
  LIBS kelvane_simulator)
kelvane_add_test(api_commands_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/APICommandsTest.cpp
  LIBS kelvane_simulator)
