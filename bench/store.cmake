# Store benchmarks: per-record cost of key allocation and selection, and the
# open/save figures on a large generated diary (bench/store_bench.sh).
add_executable(bench_store_ops store_ops_bench.cpp)
target_link_libraries(bench_store_ops PRIVATE dovrel_store benchmark::benchmark)
add_executable(bench_make_diary make_diary.cpp)
target_link_libraries(bench_make_diary PRIVATE dovrel_store)
add_executable(bench_diary_io diary_io_bench.cpp)
target_link_libraries(bench_diary_io PRIVATE dovrel_store)
