glintwork_add_bench(NAME bench_host_lookup SOURCES host/LookupBench.cpp LIBS glintwork_core testhost)
