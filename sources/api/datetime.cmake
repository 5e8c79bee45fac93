# The API's date-time type.
target_sources(kelvane_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/APIDateTime.cpp)
