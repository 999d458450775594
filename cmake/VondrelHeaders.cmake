# vondrel_public_headers(TARGET): the target's own headers, and no others,
# for whatever links it, under the paths the code includes them by
# ("platform/shell/Shell.h"). The build tree gets a folder of links per
# library, <build>/include/<target>/<folder>/<header> -> the header in the
# source tree, and that folder is the library's one public include folder.
# A header of a library that is not linked is not found, so a lower folder
# cannot reach into a higher one by accident. The headers are the ones named
# among the target's sources; one not named there is found by no one.
function(vondrel_public_headers target)
  get_target_property(_sources ${target} SOURCES)
  get_target_property(_dir ${target} SOURCE_DIR)
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${_dir})
  set(_root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${_root})
  foreach(_source IN LISTS _sources)
    if(NOT _source MATCHES "\\.h$" OR IS_ABSOLUTE ${_source})
      continue()  # generated headers have folders of their own
    endif()
    get_filename_component(_subdir ${_folder}/${_source} DIRECTORY)
    file(MAKE_DIRECTORY ${_root}/${_subdir})
    file(CREATE_LINK ${_dir}/${_source} ${_root}/${_folder}/${_source} SYMBOLIC)
  endforeach()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${_root})
  else()
    target_include_directories(${target} PUBLIC ${_root})
  endif()
endfunction()
