# vexo_subsystem(NAME DEPS...): a static library of the sources in src/NAME,
# linked into the shared library and used directly by tests and tools.
# A subsystem without sources yet is an interface library, so that its
# dependants configure all the same.
function(vexo_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(sources)
    add_library(vexo_${name} STATIC ${sources})
    target_include_directories(vexo_${name} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
    target_link_libraries(vexo_${name} PUBLIC ${ARGN})
    set_target_properties(vexo_${name} PROPERTIES
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    # Its objects end up in the shared library, whose surface they export.
    target_compile_definitions(vexo_${name} PUBLIC VEXO_BUILDING_LIBRARY)
  else()
    add_library(vexo_${name} INTERFACE)
    target_include_directories(vexo_${name} INTERFACE
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/src>)
    target_link_libraries(vexo_${name} INTERFACE ${ARGN})
  endif()
endfunction()

# vexo_test_folder(NAME LIBS...): one GoogleTest executable for the
# sources in tests/NAME, its cases registered with CTest.
function(vexo_test_folder name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_${name} PRIVATE
    VEXO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VEXO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${name})
endfunction()
