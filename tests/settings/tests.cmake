kelvane_add_test(settings_manager_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsManagerTest.cpp)
