# The editor's RTF reader and writer on 1 MB and 10 MB documents, beside
# QTextDocument::setHtml (needs Qt Gui: built with DOVREL_GUI=ON).
if(DOVREL_GUI)
  add_executable(bench_richtext richtext_bench.cpp)
  target_include_directories(bench_richtext PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_richtext PRIVATE dovrel_richtext)
endif()

# The reader and writer against the number of list items and of fonts.
if(DOVREL_GUI)
  add_executable(bench_richtext_scaling richtext_scaling_bench.cpp)
  target_include_directories(bench_richtext_scaling PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(bench_richtext_scaling PRIVATE dovrel_richtext)
endif()
