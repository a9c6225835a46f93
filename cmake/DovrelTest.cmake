# dovrel_add_test(NAME SOURCES <files...> LIBS <targets...> [GUI])
# Registers one test executable with CTest. Each run gets a fresh work folder
# with a private configuration folder, data folder and TMPDIR, and the
# offscreen Qt platform, so no test touches the user's settings or needs a
# display.
function(dovrel_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Test)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  endif()
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/run-test.sh "${CMAKE_BINARY_DIR}/testwork/${name}"
      $<TARGET_FILE:${name}>)
endfunction()
