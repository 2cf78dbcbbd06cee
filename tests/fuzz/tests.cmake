# Replays every fuzz corpus through its target under AddressSanitizer and UBSan, with the normal
# compiler. Only the targets and the runner are instrumented; they link the ordinary libraries,
# which keeps the CI build small (the libFuzzer build instruments the readers themselves).
include(${CMAKE_SOURCE_DIR}/fuzz/Targets.cmake)

set(quillory_replay_sources ${QUILLORY_FUZZ_DIR}/replay/ReplayMain.cpp ${QUILLORY_FUZZ_DIR}/FuzzTarget.h)
set(quillory_replay_names)
foreach(entry IN LISTS QUILLORY_FUZZ_TARGETS)
    string(REPLACE ":" ";" entry ${entry})
    list(GET entry 0 name)
    list(GET entry 1 source)
    list(APPEND quillory_replay_sources ${QUILLORY_FUZZ_DIR}/targets/${source}.cpp ${QUILLORY_FUZZ_SOURCES_${name}})
    list(APPEND quillory_replay_names ${name})
endforeach()

add_executable(quillory_fuzz_replay ${quillory_replay_sources})
target_include_directories(quillory_fuzz_replay PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(quillory_fuzz_replay PRIVATE ${QUILLORY_FUZZ_SANITIZERS})
target_link_options(quillory_fuzz_replay PRIVATE ${QUILLORY_FUZZ_SANITIZERS})
target_link_libraries(quillory_fuzz_replay PRIVATE ${QUILLORY_FUZZ_DEPS})
quillory_warnings(quillory_fuzz_replay)

foreach(name IN LISTS quillory_replay_names)
    add_test(NAME fuzz_replay_${name}
        COMMAND quillory_fuzz_replay ${name} ${QUILLORY_FUZZ_DIR}/corpus/${name})
    set_tests_properties(fuzz_replay_${name} PROPERTIES
        LABELS fuzz-replay
        TIMEOUT 300
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1")
endforeach()

# The corpora of the HEIC import, the instance channel's messages and the PDF marks and reading
# position files, and the Markdown round trip that found a note changing on every save.
foreach(name IN ITEMS heic_import instance_message pdf_marks pdf_reading_position markdown_round_trip)
    set_tests_properties(fuzz_replay_${name} PROPERTIES LABELS "fuzz-replay;reliability-four")
endforeach()

# The PDF worker's replies, read as the app reads them.
set_tests_properties(fuzz_replay_pdf_worker_reply PROPERTIES LABELS "fuzz-replay;reliability-five")

# The marked copy's corpus also runs with the PDF reader's tests.
set_tests_properties(fuzz_replay_marked_copy PROPERTIES LABELS "fuzz-replay;pdf-library")

# The note writer's findings: marks beside a character that joined them into one of its own.
set_tests_properties(fuzz_replay_legacy_note PROPERTIES LABELS "fuzz-replay;reliability-five")
set_tests_properties(fuzz_replay_markdown_round_trip PROPERTIES LABELS "fuzz-replay;reliability-four;reliability-five;mends-six")
# The import's two ways of reading a text, which must give the same note.
set_tests_properties(fuzz_replay_imported_text PROPERTIES LABELS "fuzz-replay;performance-four")
