# vexo-result-hash: one hash over every kind of decode of a fixed corpus of
# rendered frames (and the real photos when given), so that a change meant to
# keep results shows that it did. A developer's tool.
if(TARGET vexo_decode_tool AND CLI11_FOUND)
  find_package(Threads REQUIRED)
  add_executable(vexo-result-hash ${CMAKE_CURRENT_LIST_DIR}/vexo-result-hash.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resulthash/Corpus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/resulthash/DecodeKinds.cpp)
  target_include_directories(vexo-result-hash PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(vexo-result-hash PRIVATE vexo_decode_tool vexo_synth CLI11::CLI11 Threads::Threads)
endif()
