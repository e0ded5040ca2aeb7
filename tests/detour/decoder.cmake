# Decoder tests: a table of tricky encodings per architecture.
glintwork_add_test(NAME decoder_tests SOURCES DecoderTest.cpp LIBS detour)
target_include_directories(decoder_tests PRIVATE ${PROJECT_SOURCE_DIR}/src/detour)
