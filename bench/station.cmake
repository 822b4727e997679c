# Round trips to the local station, which end-to-end runs make by the thousand.
sorvane_add_bench(station_bench
    SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/station/StationBench.cpp"
    LIBS sorvane_station_lib PkgConfig::CPPHTTPLIB)

# Scanning a music library of 1000 generated tagged files: cold (no index cache) and
# warm (every file known to the index cache).
sorvane_add_bench(library_bench
    SOURCES "${CMAKE_CURRENT_SOURCE_DIR}/station/LibraryBench.cpp"
    LIBS sorvane_station_lib sorvane_music_files PkgConfig::TAGLIB)
