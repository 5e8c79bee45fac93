# FTP upload: the worker and the page's rules in the core, the page in the GUI.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FTPUploader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FTPSendPresentation.cpp)
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FTPSendFrame.cpp)
endif()
