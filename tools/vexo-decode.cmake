# vexo-decode: the decoder on the command line. Reads images with libpng,
# libjpeg and readers of its own (GIF, BMP, PGM/PPM), writes PNGs with stb, parses
# options with CLI11, writes JSON with nlohmann-json, and drives the facade of
# the shared library, so it runs as installed beside it. Its parts under
# decode/ form a library of their own, which the tool's tests use too.
if(TARGET vexo_tools_common AND CLI11_FOUND AND nlohmann_json_FOUND AND PNG_FOUND AND JPEG_FOUND)
  include(GNUInstallDirs)
  find_package(Threads REQUIRED)

  # Reading image files (the checks of every format, then its decoder)
  # needs nothing of the library: vexo-diagnose links it too.
  set(vexo_image_load_names ImageLoad ImageLimits PnmCheck PnmDecoder BmpHeader BmpDecoder BmpRleDecoder
    PngCheck PngDecoder JpegCheck JpegDecoder GifCheck GifDecoder)
  list(TRANSFORM vexo_image_load_names PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/decode/ OUTPUT_VARIABLE vexo_image_load_sources)
  list(TRANSFORM vexo_image_load_sources APPEND .cpp)
  add_library(vexo_image_load STATIC ${vexo_image_load_sources})
  target_include_directories(vexo_image_load PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(vexo_image_load PUBLIC vexo_tools_common PRIVATE PNG::PNG JPEG::JPEG)

  file(GLOB vexo_decode_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/decode/*.cpp)
  list(REMOVE_ITEM vexo_decode_sources ${vexo_image_load_sources})
  add_library(vexo_decode_tool STATIC ${vexo_decode_sources})
  target_include_directories(vexo_decode_tool PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(vexo_decode_tool PUBLIC VexoBarcodeDecoder vexo_image_load vexo_tools_common
    nlohmann_json::nlohmann_json)
  # The debug image plots the whole-symbol fit of a blurred band, which the
  # shared library does not export.
  target_link_libraries(vexo_decode_tool PRIVATE vexo_verify)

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
  message(STATUS "vexo-decode needs libstb-dev, libcli11-dev, nlohmann-json3-dev, libpng-dev and "
    "libjpeg62-turbo-dev (or another libjpeg): not built")
endif()
