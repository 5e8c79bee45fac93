# Machine API client.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/APITypes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APIJSONReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/APITCPEngineClient.cpp)
