# vexo-diagnose: the colour pipeline's stages one by one on an image, to find
# why a frame does not read. It reaches into the HMM and scan-line decoders,
# which the shared library does not export, so it links the static subsystem
# libraries; the model-file choice of vexo-decode is compiled in from decode/
# (that library links the shared one), and its image reader is linked.
if(TARGET vexo_image_load AND CLI11_FOUND AND nlohmann_json_FOUND)
  include(GNUInstallDirs)
  file(GLOB vexo_diagnose_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/diagnose/*.cpp)
  add_executable(vexo-diagnose ${CMAKE_CURRENT_SOURCE_DIR}/vexo-diagnose.cpp ${vexo_diagnose_sources}
    ${CMAKE_CURRENT_SOURCE_DIR}/decode/ModelFiles.cpp)
  target_include_directories(vexo-diagnose PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(vexo-diagnose PRIVATE vexo_scan vexo_verify vexo_api vexo_hmm vexo_models vexo_bp vexo_scanline
    vexo_image vexo_symbology vexo_image_load CLI11::CLI11 nlohmann_json::nlohmann_json)
  file(RELATIVE_PATH vexo_diagnose_models_from_bin "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_DATADIR}/vexo/models")
  target_compile_definitions(vexo-diagnose PRIVATE
    VEXO_SOURCE_MODELS_DIR="${PROJECT_SOURCE_DIR}/data/models"
    VEXO_INSTALLED_MODELS_DIR="${vexo_diagnose_models_from_bin}")
else()
  message(STATUS "vexo-diagnose needs vexo-decode's image reader, libcli11-dev and nlohmann-json3-dev: not built")
endif()
