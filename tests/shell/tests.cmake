kelvane_add_test(test_shell GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopViewTest.cpp)
# Some cases run the real program as a subprocess.
add_dependencies(test_shell kelvane)
