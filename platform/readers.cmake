# The readers for our design data: form descriptions (no Qt, so the fuzz
# build can use it) and pix pictures (Qt Gui), plus the pix-to-PNG tool.
# Included from platform/CMakeLists.txt; paths are relative to this file.
set(_rdr ${CMAKE_CURRENT_LIST_DIR})

add_library(vondrel_formreader STATIC ${_rdr}/FormReader.cpp ${_rdr}/FormReader.h)
target_include_directories(vondrel_formreader PUBLIC ${_rdr}/..)

vondrel_add_test(NAME FormReaderTest SOURCES ${_rdr}/tests/FormReaderTest.cpp LIBS vondrel_formreader)

if(TARGET Qt6::Gui)
  add_library(vondrel_picture STATIC ${_rdr}/Picture.cpp ${_rdr}/Picture.h)
  target_include_directories(vondrel_picture PUBLIC ${_rdr}/..)
  target_link_libraries(vondrel_picture PUBLIC Qt6::Gui)

  add_executable(vondrel_pixpng ${_rdr}/../tools/pixpng/main.cpp)
  target_link_libraries(vondrel_pixpng PRIVATE vondrel_picture Qt6::Gui)

  # The test checks every shipped picture too, so it carries their resources.
  vondrel_add_test(NAME PictureTest
                   SOURCES ${_rdr}/tests/PictureTest.cpp ${_rdr}/../ui/pictures/pictures.qrc
                   LIBS vondrel_picture)
  set_target_properties(PictureTest PROPERTIES AUTORCC ON)
endif()
unset(_rdr)
