# The INI reader over hostile files: time and memory must follow the file's size.
sorvane_add_bench(storage_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage/ini_bench.cpp
    LIBS sorvane_favourites)

# The private cover copy written for desktop peers.
sorvane_add_bench(cover_copy_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/storage/CoverCopyBench.cpp
    LIBS sorvane_storage)
