# The settings window: creating and filling it with the machine's fonts.
# Its phases run the plug-in's own code linked in, beside the DLL.
glintwork_add_bench(NAME bench_settings_window SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsWindowBench.cpp PLUGIN
                    LIBS glintwork_core)
# Its commands: one live-preview keystroke, one whole-number read.
glintwork_add_bench(NAME bench_live_preview SOURCES ${CMAKE_CURRENT_LIST_DIR}/LivePreviewBench.cpp PLUGIN)
glintwork_add_bench(NAME bench_read_whole_number SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReadWholeNumberBench.cpp
                    LIBS glintwork_core)
# The system's font enumeration, first in a process and again.
glintwork_add_bench(NAME bench_font_enumeration SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontEnumerationBench.cpp LIBS gdi32)
