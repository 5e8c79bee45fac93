# Controls and support utilities.
target_sources(kelvane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SysUtils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetUtils.cpp)
target_sources(kelvane_gui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/SVGImagesRepository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SVGWorkOrderImagesRepository.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AggButtons.cpp)
