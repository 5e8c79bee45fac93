# Publishing to MQTT, against a real mosquitto broker started by each test on a free loopback port.
kelvane_add_test(publish_messages_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/PublishMessagesTest.cpp)

add_executable(kelvane-publish-probe ${CMAKE_CURRENT_LIST_DIR}/PublishProbe.cpp)
target_link_libraries(kelvane-publish-probe PRIVATE kelvane_core)
set_target_properties(kelvane-publish-probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})

kelvane_add_test(mqtt_publisher_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/MQTTPublisherTest.cpp)
target_compile_definitions(mqtt_publisher_test PRIVATE KELVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(mqtt_publisher_test kelvane-publish-probe)

kelvane_add_test(publish_settings_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/PublishSettingsTest.cpp)

# The settings page's publishing section, and the main window feeding a real broker from its tick.
kelvane_add_test(publishing_page_test GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/PublishingPageTest.cpp)
