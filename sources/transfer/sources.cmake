# FTP upload.
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FTPSendFrame.cpp)
endif()
