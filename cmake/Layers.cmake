# Folders of a layer, built one static library each and linked in one order.
#
#   skirmora_layer(<layer> <library below> <folder>...)
#
# makes <layer>_<folder> for every folder, in the order given, each linking the previous
# one (the first links <library below>), adds the folder's CMakeLists (which adds its
# sources to ${SKIRMORA_FOLDER_TARGET}) and leaves the last library in
# SKIRMORA_LAYER_TOP. The order is recorded for the include check below.
macro(skirmora_layer layer below)
  set(_skirmora_previous ${below})
  set(_skirmora_folders ${ARGN})
  foreach(_skirmora_folder IN LISTS _skirmora_folders)
    set(SKIRMORA_FOLDER_TARGET ${layer}_${_skirmora_folder})
    add_library(${SKIRMORA_FOLDER_TARGET} STATIC)
    target_link_libraries(${SKIRMORA_FOLDER_TARGET} PUBLIC ${_skirmora_previous})
    add_dependencies(${SKIRMORA_FOLDER_TARGET} layer_order)
    add_subdirectory(${_skirmora_folder})
    set(_skirmora_previous ${SKIRMORA_FOLDER_TARGET})
  endforeach()
  set(SKIRMORA_LAYER_TOP ${_skirmora_previous})
  string(JOIN "," _skirmora_joined ${_skirmora_folders})
  set_property(GLOBAL APPEND PROPERTY SKIRMORA_LAYER_ORDERS "${layer}=${_skirmora_joined}")
endmacro()

# What every target of the build links, one line "<folder>|<target>|<item>" each, for the
# library rules of the check below. Written when the top folder is done, so that tests and
# benchmarks are in; the file changes only when a link does.
function(_skirmora_write_links)
  set(folders ${PROJECT_SOURCE_DIR})
  set(lines "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${folder})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      get_target_property(linked ${target} LINK_LIBRARIES)
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      foreach(item IN LISTS linked interface)
        if(item AND NOT item MATCHES "-NOTFOUND$")
          list(APPEND lines "${relative}|${target}|${item}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE ${PROJECT_BINARY_DIR}/layer-links.txt.new "${text}\n")
  file(COPY_FILE ${PROJECT_BINARY_DIR}/layer-links.txt.new ${PROJECT_BINARY_DIR}/layer-links.txt ONLY_IF_DIFFERENT)
endfunction()

# The include check: before any layer library is compiled, every source of engine/, kit/,
# game/ and app/ is scanned; an include from a higher layer, or from a later folder of
# the same layer, fails the build with one line per offending include, and so does a
# library included or linked outside the engine module that wraps it (CheckLayers.cmake).
function(skirmora_layer_check)
  get_property(orders GLOBAL PROPERTY SKIRMORA_LAYER_ORDERS)
  string(JOIN "|" orders ${orders})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/engine/*.h ${PROJECT_SOURCE_DIR}/engine/*.cpp
       ${PROJECT_SOURCE_DIR}/kit/*.h ${PROJECT_SOURCE_DIR}/kit/*.cpp
       ${PROJECT_SOURCE_DIR}/game/*.h ${PROJECT_SOURCE_DIR}/game/*.cpp
       ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/app/*.cpp)
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/*.h ${PROJECT_SOURCE_DIR}/tests/*.cpp
       ${PROJECT_SOURCE_DIR}/bench/*.h ${PROJECT_SOURCE_DIR}/bench/*.cpp)
  set(stamp ${PROJECT_BINARY_DIR}/layer-order.stamp)
  set(links ${PROJECT_BINARY_DIR}/layer-links.txt)
  cmake_language(DEFER CALL _skirmora_write_links)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DORDERS=${orders}" -DLINKS=${links} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${sources} ${test_sources} ${links} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the include order of the layers"
    VERBATIM)
  add_custom_target(layer_order ALL DEPENDS ${stamp})
endfunction()
