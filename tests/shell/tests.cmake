kelvane_add_test(test_shell GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopViewTest.cpp)
