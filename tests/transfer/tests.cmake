# FTP upload worker (against a real pyftpdlib), the page's rules, and the page driven headless.
kelvane_add_test(transfer_rules_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FTPSendPresentationTest.cpp
  LIBS kelvane_simulator)
kelvane_add_test(transfer_upload_test CORE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FTPUploaderTest.cpp
  LIBS kelvane_simulator)
kelvane_add_test(transfer_page_test GUI
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/FTPSendFrameTest.cpp
  LIBS kelvane_simulator)
