# Text page benchmark: the toolbar refresh and typing in a 1 MB document, and
# the font list at diary opening (needs the desktop program's libraries).
if(TARGET dovrel_workspace)
  add_executable(bench_text_page text_page_bench.cpp)
  target_link_libraries(bench_text_page PRIVATE dovrel_workspace dovrel_test_support)
endif()
