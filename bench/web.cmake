# A service request and a download against a local server, and merging a reply's cookies.
find_package(PkgConfig REQUIRED)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
sorvane_add_bench(web_bench
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/web/WebBench.cpp"
    LIBS sorvane_web PkgConfig::HTTPLIB)
