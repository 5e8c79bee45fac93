kelvane_add_test(xml_memento_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/XMLMementoTest.cpp)

# Benchmark (not a test): memento save + load next to bare pugixml.
if(TARGET benchmark::benchmark)
  add_executable(kelvane_bench_memento ${CMAKE_CURRENT_LIST_DIR}/MementoBench.cpp)
  target_link_libraries(kelvane_bench_memento PRIVATE kelvane_core benchmark::benchmark)
  set_target_properties(kelvane_bench_memento PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KELVANE_BIN_DIR})
endif()
