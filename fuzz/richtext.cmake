# libFuzzer target for the editor's RTF reader. It needs Qt Gui, so it is
# built only with -DDOVREL_GUI=ON; the other fuzz targets build without it.
if(DOVREL_GUI)
  dovrel_add_fuzzer(fuzz_richtext richtext_fuzzer.cpp)
  target_link_libraries(fuzz_richtext PRIVATE dovrel_richtext)
endif()
if(DOVREL_GUI)
  # The search's plain-text pass against the editor's reader.
  dovrel_add_fuzzer(fuzz_body_text body_text_fuzzer.cpp)
  target_link_libraries(fuzz_body_text PRIVATE dovrel_query dovrel_richtext)
endif()
