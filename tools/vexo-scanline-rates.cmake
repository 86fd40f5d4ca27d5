# vexo-scanline-rates: decode rates and misreads of the scan-line decoder on
# rendered frames.
add_executable(vexo-scanline-rates ${CMAKE_CURRENT_LIST_DIR}/vexo-scanline-rates.cpp)
target_link_libraries(vexo-scanline-rates PRIVATE vexo_scanline vexo_synth)
