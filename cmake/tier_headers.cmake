# The tier fence: each target sees the headers of its own folder and of the targets it links,
# and no others.
#
# Sources include headers by their path in the tree ("engine/drawing/drawing.h"). Instead of the
# whole source tree, each target gets an include root of its own in the build tree that holds a
# link to its folder (or to single headers) at that same path. A target's root is PUBLIC, so it
# reaches exactly the targets that link it; an include of a tier above, or of a sibling the
# target does not link, then fails to compile ("No such file or directory"). tests/tier_fence/
# proves it in the test suite.

# korvelin_tier_headers(TARGET [PATH ...])
#   Exposes PATH (folders or headers, relative to the top of the tree; a pattern with * stands
#   for the headers it matches) as TARGET's headers: PUBLIC for a library, PRIVATE for an
#   executable. Without PATH, the folder of the calling CMakeLists.txt.
function(korvelin_tier_headers target)
  set(paths ${ARGN})
  if(NOT paths)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(paths ${folder})
  endif()
  set(root ${PROJECT_BINARY_DIR}/tier_headers/${target})
  set(expanded "")
  foreach(path IN LISTS paths)
    if(path MATCHES "\\*")
      file(GLOB matches CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
           ${PROJECT_SOURCE_DIR}/${path})
      if(NOT matches)
        message(FATAL_ERROR "korvelin_tier_headers(${target}): nothing in the tree matches ${path}")
      endif()
      list(APPEND expanded ${matches})
    else()
      list(APPEND expanded ${path})
    endif()
  endforeach()
  # Made anew at each configure, so that a header taken out of the list is no longer seen. The
  # links are removed, never what they point to.
  file(REMOVE_RECURSE ${root})
  foreach(path IN LISTS expanded)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${path})
      message(FATAL_ERROR "korvelin_tier_headers(${target}): no ${path} in the tree")
    endif()
    cmake_path(GET path PARENT_PATH parent)
    file(MAKE_DIRECTORY ${root}/${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# korvelin_check_tier_fence()
#   Fails configure when a target of the tree takes an include directory inside the source tree
#   (the whole tree, or a folder of it), which would open the fence for it and for every target
#   that links it. Call once, after every folder has been added.
function(korvelin_check_tier_fence)
  set(folders ${PROJECT_SOURCE_DIR})
  set(opened "")
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "UTILITY")
        continue()
      endif()
      set(dirs "")
      foreach(property INCLUDE_DIRECTORIES INTERFACE_INCLUDE_DIRECTORIES)
        get_target_property(value ${target} ${property})
        if(value)
          list(APPEND dirs ${value})
        endif()
      endforeach()
      foreach(dir IN LISTS dirs)
        # The build tree may sit inside the source tree; its include roots are the fence's own.
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${dir}" NORMALIZE in_source)
        cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${dir}" NORMALIZE in_build)
        if(in_source AND NOT in_build)
          list(APPEND opened "${target} (${dir})")
        endif()
      endforeach()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES opened)
  if(opened)
    list(JOIN opened "\n  " listed)
    message(FATAL_ERROR "Include directories inside the source tree open the tier fence:\n  "
                        "${listed}\nExpose a target's headers with korvelin_tier_headers() "
                        "(cmake/tier_headers.cmake) instead.")
  endif()
endfunction()
