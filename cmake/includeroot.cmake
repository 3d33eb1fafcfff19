# tivra_include_root(TARGET FOLDER): makes the headers of src/FOLDER visible, spelled "FOLDER/x.h",
# to TARGET and to whatever links it, and nothing else of src/. Each target gets a build-tree
# directory of its own, include/TARGET, holding one link FOLDER -> src/FOLDER; a target then sees
# only the folders of the libraries it links, so a header of a layer it does not link fails to
# compile. Executables keep their root to themselves.
function(tivra_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(link ${root}/${folder})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()
