# The settings file: start-up's read and write-back and one save, beside the
# profile calls alone, and the lock that makes each one step across instances.
glintwork_add_bench(NAME bench_settings_file SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings/SettingsFileBench.cpp
                    LIBS glintwork_core testsupport)
