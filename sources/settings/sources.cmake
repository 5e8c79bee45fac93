# Settings model, settings page, translation catalogues and language switching.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SEncDec.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsManager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsPresentation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextCatalog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextLanguages.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextUtils.cpp)
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SettingsFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextComponents.cpp)
endif()

# The shipped catalogues, compiled beside the executable as the program looks for them:
# <program folder>/locale/<code>/LC_MESSAGES/default.mo
find_program(KELVANE_MSGFMT msgfmt REQUIRED)
set(KELVANE_LANGUAGES it de)
set(KELVANE_CATALOGUES)
foreach(code IN LISTS KELVANE_LANGUAGES)
  set(po ${CMAKE_SOURCE_DIR}/resources/locale/${code}/LC_MESSAGES/default.po)
  set(mo ${KELVANE_BIN_DIR}/locale/${code}/LC_MESSAGES/default.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVANE_BIN_DIR}/locale/${code}/LC_MESSAGES
    COMMAND ${KELVANE_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po}
    COMMENT "Compiling the ${code} catalogue"
    VERBATIM)
  list(APPEND KELVANE_CATALOGUES ${mo})
endforeach()
add_custom_target(kelvane_catalogues ALL DEPENDS ${KELVANE_CATALOGUES})
# Everything that runs links the core, so building any program or test brings the catalogues along.
add_dependencies(kelvane_core kelvane_catalogues)
