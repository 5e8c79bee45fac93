# Publishing of the machine's state to an MQTT broker (beyond the program's own pages): widget-free.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PublishMessages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MQTTPublisher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MachinePublishing.cpp)

find_package(PkgConfig REQUIRED)
pkg_check_modules(KELVANE_MOSQUITTO REQUIRED IMPORTED_TARGET libmosquitto)
target_link_libraries(kelvane_core PUBLIC PkgConfig::KELVANE_MOSQUITTO)
