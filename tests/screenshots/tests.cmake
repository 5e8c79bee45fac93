# Headless PNGs of every page and notable state (make screenshots); not a test.
add_executable(kelvane-screenshots ${CMAKE_CURRENT_LIST_DIR}/Screenshots.cpp)
target_link_libraries(kelvane-screenshots PRIVATE kelvane_gui kelvane_simulator)
target_include_directories(kelvane-screenshots PRIVATE ${CMAKE_SOURCE_DIR}/tests)
set_target_properties(kelvane-screenshots PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
target_compile_definitions(kelvane-screenshots PRIVATE KELVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
