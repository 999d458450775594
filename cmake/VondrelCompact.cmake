# At start-up nearly every page of a program's code is read in and counts as
# its memory, so the window code, which runs once per start or per click, is
# compiled for size; the dice and the help file readers, which loop, keep the
# build's own optimisation. A debug build keeps its flags throughout.
include(CheckLinkerFlag)
set(_vondrel_optimised $<NOT:$<CONFIG:Debug>>)

# vondrel_compact(TARGET): TARGET's code compiled for size.
function(vondrel_compact target)
  target_compile_options(${target} PRIVATE $<${_vondrel_optimised}:-Os>)
endfunction()

# Every function and object in a section of its own, so that a program leaves
# out what it never calls.
add_compile_options($<${_vondrel_optimised}:-ffunction-sections> $<${_vondrel_optimised}:-fdata-sections>)

# The program's own relocations packed (the loader reads all of them at
# start), and the code it never calls left out.
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VONDREL_HAVE_RELR)
# The code a start does not run placed after the rest of the code
# (later-code.ld: linkers that take scripts which add to their own).
set(_vondrel_later_code ${CMAKE_CURRENT_LIST_DIR}/later-code.ld)
check_linker_flag(CXX "-Wl,-T,${_vondrel_later_code}" VONDREL_HAVE_LATER_CODE)
function(vondrel_compact_program target)
  target_link_options(${target} PRIVATE $<${_vondrel_optimised}:-Wl,--gc-sections>)
  if(VONDREL_HAVE_RELR)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
  if(VONDREL_HAVE_LATER_CODE)
    target_link_options(${target} PRIVATE $<${_vondrel_optimised}:-Wl,-T,${_vondrel_later_code}>)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_vondrel_later_code})
  endif()
endfunction()
