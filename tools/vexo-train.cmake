# vexo-train: learns the HMM decoder's model files from rendered symbols. Its
# core is the library vexo_train (tools/train), which the tests link too.
file(GLOB vexo_train_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/train/*.cpp)
add_library(vexo_train STATIC ${vexo_train_sources})
target_include_directories(vexo_train PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(vexo_train PUBLIC vexo_hmm vexo_models vexo_synth)
find_package(Threads REQUIRED)
target_link_libraries(vexo_train PUBLIC Threads::Threads)

if(CLI11_FOUND)
  add_executable(vexo-train ${CMAKE_CURRENT_LIST_DIR}/vexo-train.cpp)
  target_link_libraries(vexo-train PRIVATE vexo_train vexo_progress CLI11::CLI11)
else()
  message(STATUS "vexo-train needs libcli11-dev: not built")
endif()

# vexo-train-eval: rates of the trained models on rendered frames and real
# photos, beside zbar and zxing-cpp.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(TRAIN_ZBAR QUIET IMPORTED_TARGET zbar)
endif()
if(NOT TARGET ZXing::ZXing)
  find_package(ZXing QUIET CONFIG)
endif()
if(CLI11_FOUND AND TARGET vexo_tools_common AND TRAIN_ZBAR_FOUND AND TARGET ZXing::ZXing)
  add_executable(vexo-train-eval ${CMAKE_CURRENT_LIST_DIR}/vexo-train-eval.cpp)
  target_link_libraries(vexo-train-eval PRIVATE vexo_train vexo_api vexo_tools_common CLI11::CLI11
    PkgConfig::TRAIN_ZBAR ZXing::ZXing)
  target_compile_definitions(vexo-train-eval PRIVATE
    VEXO_SOURCE_MODELS_DIR="${PROJECT_SOURCE_DIR}/data/models"
    VEXO_SOURCE_REALSET_DIR="${PROJECT_SOURCE_DIR}/../shared/realset")
else()
  message(STATUS "vexo-train-eval needs CLI11, stb, zbar and zxing-cpp: not built")
endif()
