# Transaction, trampoline and patching sources.
target_sources(detour PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Transaction.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ErrorNames.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HookTable.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TargetResolver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trampoline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NearMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CodeMemory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Threads.cpp)
target_link_libraries(detour PUBLIC kernel32)
