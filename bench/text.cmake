# Text conversion over hostile input (runs of invalid bytes) and ordinary text.
sorvane_add_bench(text_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/text/conversion_bench.cpp
    LIBS sorvane_text)
