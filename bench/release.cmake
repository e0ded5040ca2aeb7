# The release DLL's size as users download it.
glintwork_add_bench(NAME bench_release_size SOURCES ${CMAKE_CURRENT_LIST_DIR}/release/ReleaseSizeBench.cpp)
target_compile_definitions(bench_release_size PRIVATE GLINTWORK_DLL_FILE=L"${GLINTWORK_DLL_NAME}.dll")
add_dependencies(bench_release_size glintwork_plugin)
