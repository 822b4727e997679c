# The desktop lyrics' text path: any program text, any area and font size, converted,
# cut to what the area can show and drawn offscreen.
if(TARGET sorvane_lyrics_ui)
    sorvane_add_fuzzer(lyrics_text_fuzzer
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/lyrics_ui/LyricsTextFuzzer.cpp
        LIBS sorvane_lyrics_ui
        RUNS 3000) # each run draws a line: a few hundred runs a second

    set_tests_properties(lyrics_text_fuzzer_smoke PROPERTIES ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lyrics_ui/lsan.supp")
endif()
