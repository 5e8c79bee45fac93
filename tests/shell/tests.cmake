if(KELVANE_GUI)
  kelvane_add_test(test_shell GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionTest.cpp
    LIBS kelvane_simulator)
  # Some cases run the real program as a subprocess.
  add_dependencies(test_shell kelvane)
endif()
