# Hooking layer tests: machine code of the tests' own, real gdi32, threads.
glintwork_add_test(NAME detour_hook_tests
  SOURCES CodeArena.cpp HookFixture.cpp RelocationTest.cpp TransactionTest.cpp GdiHookTest.cpp
          ThreadTest.cpp NearMemoryTest.cpp
  LIBS detour gdi32 SHARDS 2)
# The thousands of transactions suspend and resume running threads through
# Wine's server: on a busy machine the same work takes a few times as long.
set(slowTests ${CMAKE_CURRENT_BINARY_DIR}/detour_hook_tests_timeouts.cmake)
file(WRITE ${slowTests} "foreach(t IN LISTS detour_hook_tests_TESTS)\n"
                        "  if(t MATCHES \"ThreadTest\\\\.ThousandsOfRounds\")\n"
                        "    set_tests_properties(\"\${t}\" PROPERTIES TIMEOUT 300)\n"
                        "  endif()\n"
                        "endforeach()\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${slowTests})
