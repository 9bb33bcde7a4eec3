# Run by `cmake --install`: lays the rover's meshes into the host's Meshes/
# folder but keeps every mesh already there (one a player has put there
# himself, a crew add-on's suits): the install only fills the gaps.
# In: ROVER_MESH_SOURCE_DIR, ROVER_MESH_FILES (paths below Meshes/).
foreach(mesh ${ROVER_MESH_FILES})
  set(target "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/Meshes/${mesh}")
  if(EXISTS "${target}")
    message(STATUS "Kept: ${target}")
  else()
    get_filename_component(dir "${target}" DIRECTORY)
    file(INSTALL "${ROVER_MESH_SOURCE_DIR}/${mesh}" DESTINATION "${dir}")
  endif()
endforeach()
