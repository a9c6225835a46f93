# Converter benchmark: 1 MB and 10 MB editor-like documents, side by side with
# "unrtf --html" when that program is installed (Debian package unrtf).
add_executable(bench_rtf2html rtf_bench.cpp)
target_include_directories(bench_rtf2html PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(bench_rtf2html PRIVATE dovrel_r2hconv benchmark::benchmark)
