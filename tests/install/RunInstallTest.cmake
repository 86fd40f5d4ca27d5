# cmake -DVEXO_BINARY_DIR=... -DVEXO_SOURCE_DIR=... -DWORK_DIR=... -DCXX_COMPILER=...
#       [-DCXX_FLAGS=...] -P RunInstallTest.cmake
#
# Installs the build into WORK_DIR/prefix, checks the installed headers,
# builds the consumer in consumer/ with find_package and again with
# pkg-config, runs both, and runs the installed vexo-decode on a sample.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}\nfailed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${VEXO_BINARY_DIR} --prefix ${prefix})

# The facade's header and what its signatures need, nothing of the decoders.
if(NOT EXISTS ${prefix}/include/vexo/VexoBarcodeDecoder.h)
  message(FATAL_ERROR "include/vexo/VexoBarcodeDecoder.h is not installed")
endif()
foreach(inside scanline hmm bp models)
  if(EXISTS ${prefix}/include/vexo/${inside})
    message(FATAL_ERROR "the decoder headers of ${inside}/ are installed")
  endif()
endforeach()
if(NOT IS_DIRECTORY ${prefix}/share/vexo/models)
  message(FATAL_ERROR "share/vexo/models is not installed")
endif()
# Consumers put only include/ on their path: no installed header may include
# another by a path that only the source tree resolves.
file(GLOB_RECURSE installed_headers ${prefix}/include/*.h)
foreach(header IN LISTS installed_headers)
  file(STRINGS ${header} quoted REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  if(quoted)
    message(FATAL_ERROR "${header} includes ${quoted}")
  endif()
endforeach()

# Through the CMake package.
set(consumer ${CMAKE_CURRENT_LIST_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${consumer} -B ${WORK_DIR}/cmake-build
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/cmake-build)
run(${WORK_DIR}/cmake-build/consumer)
run(${WORK_DIR}/cmake-build/reader ${prefix}/share/vexo/models)
message(STATUS "reader: ${run_output}")

# Through pkg-config, when it is there.
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(env ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR
    PKG_CONFIG_PATH=${prefix}/lib/pkgconfig:${prefix}/lib64/pkgconfig)
  run(${env} ${PKG_CONFIG} --cflags VexoBarcodeDecoder)
  separate_arguments(cflags UNIX_COMMAND "${run_output}")
  run(${env} ${PKG_CONFIG} --libs VexoBarcodeDecoder)
  separate_arguments(libs UNIX_COMMAND "${run_output}")
  run(${env} ${PKG_CONFIG} --variable=libdir VexoBarcodeDecoder)
  string(STRIP "${run_output}" libdir)
  separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
  run(${CXX_COMPILER} -std=c++17 ${flags} ${cflags} ${consumer}/main.cpp -o ${WORK_DIR}/consumer-pc
    ${libs} -Wl,-rpath,${libdir})
  run(${CXX_COMPILER} -std=c++17 ${flags} ${cflags} ${consumer}/reader.cpp -o ${WORK_DIR}/reader-pc
    ${libs} -Wl,-rpath,${libdir})
  run(${WORK_DIR}/consumer-pc)
  run(${WORK_DIR}/reader-pc ${prefix}/share/vexo/models)
else()
  message(STATUS "pkg-config not found: the pkg-config build is skipped")
endif()

# The installed tool reads a sample.
set(sample ${VEXO_SOURCE_DIR}/samples/ean13.png)
if(EXISTS ${prefix}/bin/vexo-decode AND EXISTS ${sample})
  run(${prefix}/bin/vexo-decode --algorithm scanline ${sample})
  if(NOT run_output MATCHES "\\(EAN-13\\)")
    message(FATAL_ERROR "the installed vexo-decode did not read ${sample}:\n${run_output}")
  endif()
endif()
message(STATUS "install test passed")
