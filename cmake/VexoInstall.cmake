# Installation: the shared library and its public headers, the tools, the
# default models, a CMake package (find_package(VexoBarcodeDecoder) gives
# Vexo::VexoBarcodeDecoder) and a pkg-config file (VexoBarcodeDecoder.pc).
#
#   cmake --install build --prefix P
#
# Included by the top-level CMakeLists.txt after the library and the tools.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VEXO_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/VexoBarcodeDecoder)
set(VEXO_INSTALL_PUBLIC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/vexo)

# vexo_public_headers(OUT ROOT HEADER): HEADER (relative to ROOT) and every
# header it reaches through quoted includes, which name paths under ROOT.
# The installed set thus follows the facade's header as it changes.
function(vexo_public_headers out root header)
  set(queue ${header})
  set(seen)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    file(STRINGS ${root}/${current} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      if(NOT EXISTS ${root}/${included})
        message(FATAL_ERROR "public header ${current} includes ${included}, which is not under ${root}")
      endif()
      if(included MATCHES "^(scanline|hmm|bp|models)/")
        message(WARNING "public header ${current} includes the decoder header ${included}")
      endif()
      list(APPEND queue ${included})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The library. Its headers go under include/vexo/ with their paths under
# src/, the facade's at the top (vexo/VexoBarcodeDecoder.h); the headers
# include each other by those paths, so both include/ and include/vexo/ are
# on a consumer's include path.
install(TARGETS VexoBarcodeDecoder EXPORT VexoBarcodeDecoderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} ${VEXO_INSTALL_PUBLIC_INCLUDEDIR})

vexo_public_headers(vexo_facade_headers ${PROJECT_SOURCE_DIR}/src api/VexoBarcodeDecoder.h)
vexo_public_headers(vexo_scan_headers ${PROJECT_SOURCE_DIR}/src scan/BarcodeScanner.h)
set(vexo_headers ${vexo_facade_headers} ${vexo_scan_headers})
list(REMOVE_DUPLICATES vexo_headers)
foreach(header IN LISTS vexo_headers)
  if(header STREQUAL "api/VexoBarcodeDecoder.h")
    set(destination ${VEXO_INSTALL_PUBLIC_INCLUDEDIR})
  else()
    get_filename_component(dir ${header} DIRECTORY)
    set(destination ${VEXO_INSTALL_PUBLIC_INCLUDEDIR}/${dir})
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/src/${header} DESTINATION ${destination})
endforeach()

# The command-line programs, each finding the library beside it.
file(RELATIVE_PATH vexo_lib_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set(vexo_tool_targets)
if(VEXO_BUILD_TOOLS)
  get_property(vexo_tool_targets DIRECTORY ${PROJECT_SOURCE_DIR}/tools PROPERTY BUILDSYSTEM_TARGETS)
endif()
foreach(tool IN LISTS vexo_tool_targets)
  get_target_property(type ${tool} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(rpath ${tool} INSTALL_RPATH)
    if(NOT rpath)
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${vexo_lib_from_bin}")
    endif()
    install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# The default models; the folder is made even while it is empty, so that an
# installed vexo-decode looks there and not in the source tree.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/vexo/models)
if(EXISTS ${PROJECT_SOURCE_DIR}/data/models)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/models/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vexo/models)
endif()

# The CMake package.
install(EXPORT VexoBarcodeDecoderTargets NAMESPACE Vexo:: DESTINATION ${VEXO_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/VexoBarcodeDecoderConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VexoBarcodeDecoderConfig.cmake
  INSTALL_DESTINATION ${VEXO_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VexoBarcodeDecoderConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VexoBarcodeDecoderConfig.cmake
  ${PROJECT_BINARY_DIR}/VexoBarcodeDecoderConfigVersion.cmake
  DESTINATION ${VEXO_INSTALL_CMAKEDIR})

# The pkg-config file; it finds the prefix from its own place, so it stays
# right when the install prefix is chosen at install time.
file(RELATIVE_PATH VEXO_PC_PREFIX_FROM_PCDIR "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" VEXO_PC_PREFIX_FROM_PCDIR "${VEXO_PC_PREFIX_FROM_PCDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/VexoBarcodeDecoder.pc.in
  ${PROJECT_BINARY_DIR}/VexoBarcodeDecoder.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/VexoBarcodeDecoder.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
