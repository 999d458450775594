# Help engine: the help-file reader (no Qt, fuzzable), and with Qt the help
# viewer window behind WinHelp(). Included from platform/CMakeLists.txt.
set(_help_root "${CMAKE_CURRENT_LIST_DIR}/..")

add_library(vondrel_helpfile STATIC
  ${CMAKE_CURRENT_LIST_DIR}/HelpFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HelpFile.h)
target_include_directories(vondrel_helpfile PUBLIC ${_help_root})

vondrel_add_test(NAME helpfile_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/HelpFileTest.cpp
  LIBS vondrel_helpfile)

if(VONDREL_GUI)
  add_library(vondrel_helpviewer STATIC
    ${CMAKE_CURRENT_LIST_DIR}/HelpViewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpViewer.h)
  target_include_directories(vondrel_helpviewer PUBLIC ${_help_root})
  target_link_libraries(vondrel_helpviewer PUBLIC vondrel_helpfile PRIVATE Qt6::Widgets)

  # The viewer is tested on the real help files, which need the odds tool.
  if(TARGET vondrel_oddsgen)
    vondrel_add_test(NAME helpviewer_test QT
      SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/HelpViewerTest.cpp
      LIBS vondrel_helpviewer Qt6::Widgets)
    target_compile_definitions(helpviewer_test PRIVATE
      VONDREL_TEST_HELP_DIR="${VONDREL_BUILD_HELP_DIR}")
    add_dependencies(helpviewer_test vondrel_helpfiles)
  endif()
endif()
