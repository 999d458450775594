# Our stand-in for the shell's notification-area call, over QSystemTrayIcon.
# Included from platform/CMakeLists.txt once vondrel_platform exists.
add_library(vondrel_shell STATIC ${CMAKE_CURRENT_LIST_DIR}/Shell.cpp ${CMAKE_CURRENT_LIST_DIR}/Shell.h)
target_link_libraries(vondrel_shell PUBLIC vondrel_platform Qt6::Widgets)
