# Workspace benchmark: the tree listing and a click on 1,000 and 10,000
# entries with their attachments (needs the desktop program's libraries).
if(TARGET dovrel_workspace)
  add_executable(bench_workspace workspace_bench.cpp)
  target_link_libraries(bench_workspace PRIVATE dovrel_workspace dovrel_test_support)
endif()
