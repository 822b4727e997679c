if(TARGET sorvane_storage)
    sorvane_add_bench(storage_bench
        SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/storage/CoverCopyBench.cpp"
        LIBS sorvane_storage)
endif()
