# Hooking layer tests: machine code of the tests' own, real gdi32, threads.
glintwork_add_test(NAME detour_hook_tests
  SOURCES CodeArena.cpp HookFixture.cpp RelocationTest.cpp TransactionTest.cpp GdiHookTest.cpp
          ThreadTest.cpp NearMemoryTest.cpp
  LIBS detour gdi32)
