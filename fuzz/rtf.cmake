# libFuzzer target for the RTF-to-HTML converter; seeds in rtf_corpus/.
dovrel_add_fuzzer(fuzz_rtf2html rtf_fuzzer.cpp)
target_link_libraries(fuzz_rtf2html PRIVATE dovrel_r2hconv)
# The RTF scanner alone, under a handler that checks what it is handed.
dovrel_add_fuzzer(fuzz_rtf_scanner rtf_scanner_fuzzer.cpp)
target_link_libraries(fuzz_rtf_scanner PRIVATE dovrel_rtf)
