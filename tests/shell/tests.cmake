if(KELVANE_GUI)
  kelvane_add_test(test_shell GUI
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/DesktopViewTest.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionTest.cpp
      ${CMAKE_CURRENT_LIST_DIR}/DesktopHistoryTest.cpp
    LIBS kelvane_simulator)
  # The program with a scripted connect press, for the cases that need a message open in a real process.
  add_executable(kelvane-program-driver ${CMAKE_CURRENT_LIST_DIR}/ProgramDriver.cpp)
  target_link_libraries(kelvane-program-driver PRIVATE kelvane_gui)
  set_target_properties(kelvane-program-driver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
  # Some cases run the real program (or the driver) as a subprocess.
  add_dependencies(test_shell kelvane kelvane-program-driver)
endif()
# The window against a machine that stops answering with the connection open.
kelvane_add_test(shell_silent_machine_test GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/SilentMachineTest.cpp LIBS kelvane_simulator)
