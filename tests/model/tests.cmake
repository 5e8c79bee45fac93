kelvane_add_test(xml_memento_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/XMLMementoTest.cpp)
