# Compiled-in artwork (icons); registered at run time by the icon repositories.
target_sources(kelvane_gui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/kelvane.qrc)
