# Image page benchmark: selecting an attachment with a big JPEG against djpeg
# (bench/image_page_bench.sh).
if(TARGET dovrel_workspace)
  add_executable(bench_image_page image_page_bench.cpp)
  target_link_libraries(bench_image_page PRIVATE dovrel_workspace dovrel_test_support)
endif()
