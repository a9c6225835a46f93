# Markdown, PDF and import benchmarks (bench/formats_bench.sh): a diary of
# formatted texts and real pictures for the book.
add_executable(bench_book_diary book_diary.cpp)
target_link_libraries(bench_book_diary PRIVATE dovrel_store dovrel_imaging)
set_target_properties(bench_book_diary PROPERTIES AUTOMOC OFF)
