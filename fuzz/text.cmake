# Text conversion in both directions over any bytes: never a crash, output bounded by the
# input, and converting a result again changes nothing.
sorvane_add_fuzzer(text_fuzzer SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/TextFuzzer.cpp LIBS sorvane_text)
