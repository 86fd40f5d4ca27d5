# vexo-compare: this library beside zbar and zxing-cpp on the same in-memory
# frames, every reader in this process. Both peers are optional: without them
# the tool measures this library alone. Reads the real photos with stb and its
# options with CLI11.
set(vexo_compare_dir ${CMAKE_CURRENT_LIST_DIR}/compare)
# How readings are compared and times summed up, tested on their own.
add_library(vexo_compare_parts STATIC ${vexo_compare_dir}/Gtin.cpp ${vexo_compare_dir}/Section.cpp)
target_include_directories(vexo_compare_parts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vexo_tools_common AND CLI11_FOUND)
  add_executable(vexo-compare ${CMAKE_CURRENT_LIST_DIR}/vexo-compare.cpp
    ${vexo_compare_dir}/BlurPlot.cpp
    ${vexo_compare_dir}/CompareFrame.cpp
    ${vexo_compare_dir}/FacadeReader.cpp
    ${vexo_compare_dir}/FrameSets.cpp
    ${vexo_compare_dir}/ResultTable.cpp
    ${vexo_compare_dir}/Timing.cpp
    ${vexo_compare_dir}/VexoReader.cpp)
  target_include_directories(vexo-compare PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vexo-compare PRIVATE vexo_compare_parts vexo_vexo vexo_api vexo_synth vexo_tools_common CLI11::CLI11)
  target_compile_definitions(vexo-compare PRIVATE VEXO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(ZBAR QUIET IMPORTED_TARGET zbar)
  endif()
  if(ZBAR_FOUND)
    target_sources(vexo-compare PRIVATE ${vexo_compare_dir}/ZbarReader.cpp)
    target_link_libraries(vexo-compare PRIVATE PkgConfig::ZBAR)
    target_compile_definitions(vexo-compare PRIVATE VEXO_HAVE_ZBAR)
  else()
    message(STATUS "vexo-compare: zbar (libzbar-dev) not found, compared without it")
  endif()

  find_package(ZXing QUIET CONFIG)
  if(ZXing_FOUND)
    target_sources(vexo-compare PRIVATE ${vexo_compare_dir}/ZxingReader.cpp)
    target_link_libraries(vexo-compare PRIVATE ZXing::ZXing)
    target_compile_definitions(vexo-compare PRIVATE VEXO_HAVE_ZXING)
  else()
    message(STATUS "vexo-compare: zxing-cpp (libzxing-dev) not found, compared without it")
  endif()
else()
  message(STATUS "vexo-compare needs libstb-dev and libcli11-dev: not built")
endif()
