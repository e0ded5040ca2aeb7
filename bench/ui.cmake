# The settings window: creating and filling it with the machine's fonts.
glintwork_add_bench(NAME bench_settings_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowBench.cpp PLUGIN)
