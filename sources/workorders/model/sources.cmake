# Work order model, work order file and XML memento.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/IMemento.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IPersistable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XMLMemento.cpp
  ${CMAKE_CURRENT_LIST_DIR}/XMLMementoCodecs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WorkOrderTypes.cpp)
