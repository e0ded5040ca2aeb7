glintwork_add_bench(NAME bench_detour SOURCES detour/DetourBench.cpp ${PROJECT_SOURCE_DIR}/tests/detour/CodeArena.cpp
                    LIBS detour)
target_include_directories(bench_detour PRIVATE ${PROJECT_SOURCE_DIR}/tests/detour)
