# vexo-synth: renders barcode frames with known readings (one, a batch, or a
# video of one symbol, written by its part under synth/).
if(TARGET vexo_tools_common AND CLI11_FOUND)
  add_executable(vexo-synth ${CMAKE_CURRENT_LIST_DIR}/vexo-synth.cpp ${CMAKE_CURRENT_LIST_DIR}/synth/Y4mWriter.cpp)
  target_include_directories(vexo-synth PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vexo-synth PRIVATE vexo_synth vexo_tools_common CLI11::CLI11)
else()
  message(STATUS "vexo-synth skipped: it needs libstb-dev and libcli11-dev")
endif()
