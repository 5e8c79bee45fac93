# FTP upload.
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FTPSendFrame.cpp)
