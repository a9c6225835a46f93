# libFuzzer target for the JPEG library; seeds in imaging/tests/data.
dovrel_add_fuzzer(fuzz_jpeg jpeg_fuzzer.cpp)
target_link_libraries(fuzz_jpeg PRIVATE dovrel_imaging)
