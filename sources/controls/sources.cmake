# Controls, message dialogs, input validation and support utilities.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SysUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetUtils.cpp)
if(KELVANE_GUI)
  target_sources(kelvane_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SVGImagesRepository.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SVGWorkOrderImagesRepository.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AggButtonLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AggButtons.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HTMLUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GradientArea.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditUtils.cpp)
endif()
