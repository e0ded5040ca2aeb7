glintwork_add_bench(NAME bench_host_lookup SOURCES host/LookupBench.cpp LIBS glintwork_core testhost)
# A host start: ReaperPluginEntry of the real DLL, one child process a sample.
glintwork_add_bench(NAME bench_startup SOURCES host/StartupBench.cpp PLUGIN LIBS testsupport)
