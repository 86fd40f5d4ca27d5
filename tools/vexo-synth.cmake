# vexo-synth: renders barcode frames with known readings (one, or a batch).
if(NOT TARGET vexo_tools_common OR NOT CLI11_FOUND)
  message(STATUS "vexo-synth skipped: it needs libstb-dev and libcli11-dev")
  return()
endif()
add_executable(vexo-synth ${CMAKE_CURRENT_LIST_DIR}/vexo-synth.cpp)
target_link_libraries(vexo-synth PRIVATE vexo_synth vexo_tools_common CLI11::CLI11)
