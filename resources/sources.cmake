# Compiled-in artwork (icons); registered at run time by the icon repositories.
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/kelvane.qrc)
endif()
