# vexo-decode: the decoder on the command line. Reads images with stb, parses
# options with CLI11, writes JSON with nlohmann-json, and drives the facade of
# the shared library, so it runs as installed beside it. Its parts under
# decode/ form a library of their own, which the tool's tests use too.
if(TARGET vexo_tools_common AND CLI11_FOUND AND nlohmann_json_FOUND)
  include(GNUInstallDirs)
  find_package(Threads REQUIRED)

  # Reading image files (stb, and the checks of every format before it)
  # needs nothing of the library: vexo-diagnose links it too.
  set(vexo_image_load_names StbImageLoad ImageLimits PnmCheck BmpHeader BmpRleDecoder PngCheck JpegCheck
    GifCheck TgaCheck)
  list(TRANSFORM vexo_image_load_names PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/decode/ OUTPUT_VARIABLE vexo_image_load_sources)
  list(TRANSFORM vexo_image_load_sources APPEND .cpp)
  add_library(vexo_image_load STATIC ${vexo_image_load_sources})
  target_include_directories(vexo_image_load PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(vexo_image_load PUBLIC vexo_tools_common)

  file(GLOB vexo_decode_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/decode/*.cpp)
  list(REMOVE_ITEM vexo_decode_sources ${vexo_image_load_sources})
  add_library(vexo_decode_tool STATIC ${vexo_decode_sources})
  target_include_directories(vexo_decode_tool PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(vexo_decode_tool PUBLIC VexoBarcodeDecoder vexo_image_load vexo_tools_common
    nlohmann_json::nlohmann_json)

  # Default models: share/vexo/models beside the installed program, else the
  # source tree's data/models.
  file(RELATIVE_PATH vexo_models_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_DATADIR}/vexo/models")
  file(RELATIVE_PATH vexo_lib_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
  target_compile_definitions(vexo_decode_tool PRIVATE
    VEXO_SOURCE_MODELS_DIR="${PROJECT_SOURCE_DIR}/data/models"
    VEXO_INSTALLED_MODELS_DIR="${vexo_models_from_bin}")

  add_executable(vexo-decode ${CMAKE_CURRENT_SOURCE_DIR}/vexo-decode.cpp)
  target_compile_definitions(vexo-decode PRIVATE VEXO_VERSION="${PROJECT_VERSION}")
  target_link_libraries(vexo-decode PRIVATE vexo_decode_tool CLI11::CLI11 Threads::Threads)
  set_target_properties(vexo-decode PROPERTIES INSTALL_RPATH "$ORIGIN/${vexo_lib_from_bin}")
else()
  message(STATUS "vexo-decode needs libstb-dev, libcli11-dev and nlohmann-json3-dev: not built")
endif()
