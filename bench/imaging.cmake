# JPEG benchmarks: a generated 24-megapixel photo imported and decoded side by
# side with djpeg and cjpeg (bench/imaging_bench.sh).
add_executable(bench_make_photo make_photo.cpp)
add_executable(bench_jpeg_io jpeg_io_bench.cpp)
target_link_libraries(bench_jpeg_io PRIVATE dovrel_imaging)
set_target_properties(bench_make_photo bench_jpeg_io PROPERTIES AUTOMOC OFF)
