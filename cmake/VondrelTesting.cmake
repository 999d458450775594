include(GoogleTest)

# vondrel_add_test(NAME name SOURCES ... [LIBS ...] [QT] [NO_ENTRY] [PROPERTIES name value ...])
# One test program. Each of its cases is a CTest entry of its own,
# <name>.<Suite>.<Case>, so that ctest spreads them over the processors and
# one case runs by name; with NO_ENTRY the caller adds the program's entries.
# QT tests run on the offscreen platform. PROPERTIES go to every entry (one
# value each: a list would be split).
function(vondrel_add_test)
  cmake_parse_arguments(T "QT;NO_ENTRY" "NAME" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  set(_properties ${T_PROPERTIES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE vondrel_qtest_main Qt6::Test)
    list(APPEND _properties ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  if(NOT T_NO_ENTRY)
    # The cases are listed right after the link (the sanitizer build on two
    # processors takes its time to start a program). Cases of a table keep
    # gtest's own names: a case printed as its bytes would be named anew
    # at every build.
    gtest_discover_tests(${T_NAME} TEST_PREFIX ${T_NAME}. NO_PRETTY_VALUES DISCOVERY_TIMEOUT 120
                         PROPERTIES ${_properties})
  endif()
endfunction()
