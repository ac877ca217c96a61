# The version is project(VERSION) alone: code reads it from one generated header, and
# the Windows programs carry it in their version resource.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/version.h
               @ONLY)
add_library(vostrel_version INTERFACE)
target_include_directories(vostrel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)

# Gives a Windows program its VERSIONINFO resource; does nothing elsewhere.
function(vostrel_version_resource target description description_ru)
  if(NOT WIN32)
    return()
  endif()
  math(EXPR minor "${PROJECT_VERSION_MINOR} + 0")  # "01" as a number
  set(VOSTREL_RC_VERSION "${PROJECT_VERSION_MAJOR},${minor},0,0")
  set(VOSTREL_RC_DESCRIPTION "${description}")
  set(VOSTREL_RC_DESCRIPTION_RU "${description_ru}")
  set(VOSTREL_RC_TARGET "${target}")
  set(rc ${PROJECT_BINARY_DIR}/generated/${target}-version.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
