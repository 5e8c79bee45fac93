# XML memento, work order types and the work order file.
kelvane_add_test(xml_memento_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/XMLMementoTest.cpp)
kelvane_add_test(workorder_types_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/WorkOrderTypesTest.cpp)
