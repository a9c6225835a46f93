# Text page benchmark: the toolbar refresh and typing in a 1 MB document, and
# the font list at diary opening (needs the desktop program's libraries).
if(TARGET dovrel_workspace)
  add_executable(bench_text_page text_page_bench.cpp)
  target_link_libraries(bench_text_page PRIVATE dovrel_workspace dovrel_test_support)
endif()

# Spell checking on the same page: showing a 1 MB text and typing, without
# and with it.
if(TARGET dovrel_workspace)
  add_executable(bench_spelling spelling_bench.cpp)
  target_link_libraries(bench_spelling PRIVATE dovrel_workspace dovrel_test_support dovrel_spelling)
endif()

# Keeping unsaved edits for recovery: what it costs the typing thread.
if(TARGET dovrel_workspace)
  add_executable(bench_recovery recovery_bench.cpp)
  target_link_libraries(bench_recovery PRIVATE dovrel_workspace dovrel_test_support)
endif()
