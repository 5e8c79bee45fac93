# Settings model, catalogues and language switching.
kelvane_add_test(settings_manager_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsManagerTest.cpp)

# Catalogue fixtures made by msgfmt in both byte orders: <dir>/<order>/xx/LC_MESSAGES/default.mo
set(I18N_FIXTURES ${CMAKE_BINARY_DIR}/tests/i18n-fixtures)
set(I18N_FIXTURE_FILES)
foreach(order little big)
  set(mo ${I18N_FIXTURES}/${order}/xx/LC_MESSAGES/default.mo)
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${I18N_FIXTURES}/${order}/xx/LC_MESSAGES
    COMMAND ${KELVANE_MSGFMT} --check --endianness=${order} -o ${mo} ${CMAKE_CURRENT_LIST_DIR}/fixtures/xx.po
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fixtures/xx.po
    VERBATIM)
  list(APPEND I18N_FIXTURE_FILES ${mo})
endforeach()
add_custom_target(i18n_fixtures DEPENDS ${I18N_FIXTURE_FILES})

kelvane_add_test(i18n_core_test CORE SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextCatalogTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GNURetranslateManagerTest.cpp)
target_compile_definitions(i18n_core_test PRIVATE I18N_FIXTURES="${I18N_FIXTURES}")
add_dependencies(i18n_core_test i18n_fixtures)

kelvane_add_test(i18n_gui_test GUI SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/GNUGetTextComponentsTest.cpp)

# Every text the sources pass to gettext is translated in every shipped catalogue, placeholders
# match, and the catalogues share one set of English keys.
set(I18N_CATALOGUE_SOURCES
  ${CMAKE_SOURCE_DIR}/resources/locale/it/LC_MESSAGES/default.po
  ${CMAKE_SOURCE_DIR}/resources/locale/de/LC_MESSAGES/default.po)
add_test(NAME i18n_catalogue_completeness
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_catalogues.py
    --sources ${CMAKE_SOURCE_DIR}/sources --catalogues ${I18N_CATALOGUE_SOURCES})
# The check itself must refuse a text that no catalogue translates.
add_test(NAME i18n_catalogue_completeness_refuses_untranslated
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_catalogues.py
    --sources ${CMAKE_SOURCE_DIR}/sources ${CMAKE_CURRENT_LIST_DIR}/fixtures/untranslated
    --catalogues ${I18N_CATALOGUE_SOURCES})
set_tests_properties(i18n_catalogue_completeness_refuses_untranslated PROPERTIES
  PASS_REGULAR_EXPRESSION "missing 'A caption nobody has translated'")

# For translators: the English texts of the sources as a template (build/default.pot); update a
# catalogue with msgmerge --update resources/locale/<code>/LC_MESSAGES/default.po build/default.pot
add_custom_target(kelvane_pot
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/check_catalogues.py
    --sources ${CMAKE_SOURCE_DIR}/sources --catalogues ${I18N_CATALOGUE_SOURCES}
    --write-template ${CMAKE_BINARY_DIR}/default.pot
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "Writing the translation template default.pot"
  VERBATIM)

# Settings page: its rules as tables, and the page itself over the shipped catalogues and the simulator.
kelvane_add_test(settings_presentation_test CORE SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsPresentationTest.cpp)
kelvane_add_test(settings_frame_test GUI SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsFrameTest.cpp LIBS kelvane_simulator)
