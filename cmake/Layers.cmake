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

# The include check: before any layer library is compiled, every source of engine/, kit/,
# game/ and app/ is scanned; an include from a higher layer, or from a later folder of
# the same layer, fails the build with one line per offending include.
function(skirmora_layer_check)
  get_property(orders GLOBAL PROPERTY SKIRMORA_LAYER_ORDERS)
  string(JOIN "|" orders ${orders})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/engine/*.h ${PROJECT_SOURCE_DIR}/engine/*.cpp
       ${PROJECT_SOURCE_DIR}/kit/*.h ${PROJECT_SOURCE_DIR}/kit/*.cpp
       ${PROJECT_SOURCE_DIR}/game/*.h ${PROJECT_SOURCE_DIR}/game/*.cpp
       ${PROJECT_SOURCE_DIR}/app/*.h ${PROJECT_SOURCE_DIR}/app/*.cpp)
  set(stamp ${PROJECT_BINARY_DIR}/layer-order.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} "-DORDERS=${orders}" -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the include order of the layers"
    VERBATIM)
  add_custom_target(layer_order ALL DEPENDS ${stamp})
endfunction()
