# The simulator's own behaviour: what the other tests rely on it to do like a machine.
kelvane_add_test(simulator_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/MachineSimulatorTest.cpp ${CMAKE_CURRENT_LIST_DIR}/MachineRulesTest.cpp
  LIBS kelvane_simulator)
