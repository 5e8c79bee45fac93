# Machine API client, its records and the API's date-time type.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/APIDateTime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APITypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIJSONReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIMachineSample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APITCPEngineClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIClientQueries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIClientCommands.cpp)
