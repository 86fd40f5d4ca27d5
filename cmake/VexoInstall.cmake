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

# The library. Its public headers go under include/vexo/, so that a
# consumer has only include/ on its path and writes #include <vexo/...>:
# vexo/Reader.h (namespace vexo), vexo/VexoBarcodeDecoder.h (the facade) and
# vexo/scan/BarcodeScanner.h, each with the headers it reaches. Inside the
# source tree they include each other by their paths under src/; the
# installed copies are rewritten to include <vexo/...> instead.
install(TARGETS VexoBarcodeDecoder EXPORT VexoBarcodeDecoderTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# Where a header of src/ lands under include/vexo/.
function(vexo_installed_header_path out header)
  if(header STREQUAL "api/VexoBarcodeDecoder.h")
    set(path VexoBarcodeDecoder.h)
  elseif(header MATCHES "^vexo/(.*)$")
    set(path ${CMAKE_MATCH_1})
  else()
    set(path ${header})
  endif()
  set(${out} ${path} PARENT_SCOPE)
endfunction()

set(vexo_headers)
foreach(top api/VexoBarcodeDecoder.h scan/BarcodeScanner.h vexo/Reader.h)
  vexo_public_headers(reached ${PROJECT_SOURCE_DIR}/src ${top})
  list(APPEND vexo_headers ${reached})
endforeach()
list(REMOVE_DUPLICATES vexo_headers)
set(vexo_header_copies ${PROJECT_BINARY_DIR}/installed-headers)
foreach(header IN LISTS vexo_headers)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${header})
  file(READ ${PROJECT_SOURCE_DIR}/src/${header} text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  list(REMOVE_DUPLICATES includes)
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${line}")
    vexo_installed_header_path(path ${included})
    string(REPLACE "${line}" "#include <vexo/${path}>" text "${text}")
  endforeach()
  vexo_installed_header_path(path ${header})
  # Written only when it changes, so that an unchanged header installs as
  # up to date.
  set(copy ${vexo_header_copies}/${path})
  set(old "")
  if(EXISTS ${copy})
    file(READ ${copy} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${copy} "${text}")
  endif()
  get_filename_component(dir ${path} DIRECTORY)
  install(FILES ${copy} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vexo/${dir})
endforeach()

# The command-line programs, each finding the library beside it. A default
# install takes the users' tools; the developers' ones (renders, training,
# peer comparisons, rates, result hashes) form the component "dev-tools":
#   cmake --install build --component dev-tools
set(vexo_user_tools vexo-decode vexo-diagnose)
file(RELATIVE_PATH vexo_lib_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
set(vexo_tool_targets)
if(VEXO_BUILD_TOOLS)
  get_property(vexo_tool_targets DIRECTORY ${PROJECT_SOURCE_DIR}/tools PROPERTY BUILDSYSTEM_TARGETS)
endif()
set(vexo_installed_programs)
foreach(tool IN LISTS vexo_tool_targets)
  get_target_property(type ${tool} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(rpath ${tool} INSTALL_RPATH)
    if(NOT rpath)
      set_target_properties(${tool} PROPERTIES INSTALL_RPATH "$ORIGIN/${vexo_lib_from_bin}")
    endif()
    if(tool IN_LIST vexo_user_tools)
      install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      list(APPEND vexo_installed_programs ${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${tool}>)
    else()
      install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT dev-tools EXCLUDE_FROM_ALL)
    endif()
  endif()
endforeach()

# The installed library and user tools carry no debug information: it goes
# to .debug/ beside each of them, where a debugger looks for the file that
# the binary's debug link names, so a RelWithDebInfo build installs small
# binaries that can still be debugged.
find_program(VEXO_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
mark_as_advanced(VEXO_OBJCOPY)
if(VEXO_OBJCOPY AND NOT WIN32 AND NOT APPLE)
  set(vexo_split_files ${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:VexoBarcodeDecoder> ${vexo_installed_programs})
  install(CODE "
    set(objcopy \"${VEXO_OBJCOPY}\")
    foreach(file ${vexo_split_files})
      set(path \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\")
      get_filename_component(name \"\${path}\" NAME)
      get_filename_component(dir \"\${path}\" DIRECTORY)
      set(debug \"\${dir}/.debug/\${name}.debug\")
      file(MAKE_DIRECTORY \"\${dir}/.debug\")
      execute_process(COMMAND \${objcopy} --only-keep-debug \"\${path}\" \"\${debug}\" RESULT_VARIABLE rc1)
      execute_process(COMMAND \${objcopy} --strip-debug --strip-unneeded --add-gnu-debuglink=\${debug} \"\${path}\" RESULT_VARIABLE rc2)
      if(NOT rc1 EQUAL 0 OR NOT rc2 EQUAL 0)
        message(WARNING \"could not split the debug information of \${path}\")
      endif()
    endforeach()")
endif()

# The default models; the folder is made even while it is empty, so that an
# installed vexo-decode looks there and not in the source tree.
install(DIRECTORY DESTINATION ${CMAKE_INSTALL_DATADIR}/vexo/models)
if(EXISTS ${PROJECT_SOURCE_DIR}/data/models)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/models/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vexo/models)
endif()

# The licence.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexo)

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
