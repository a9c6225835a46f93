# Site export benchmark (bench/site_bench.sh): generated diaries whose
# pictures carry a real JPEG header.
add_executable(bench_site_pictures site_pictures.cpp)
target_link_libraries(bench_site_pictures PRIVATE dovrel_store dovrel_imaging)
set_target_properties(bench_site_pictures PROPERTIES AUTOMOC OFF)
