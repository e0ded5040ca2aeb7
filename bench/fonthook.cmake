# The font hook's cost: CreateFontIndirectW + DeleteObject unhooked, hooked and
# passed on, hooked and substituted, and the hook's decision alone.
glintwork_add_bench(NAME bench_fonthook PLUGIN
                    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fonthook/FontHookBench.cpp
                    LIBS glintwork_core testsupport)
