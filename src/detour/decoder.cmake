# Decoder sources.
target_sources(detour PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodePrefixes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodeModRM.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DecodeVex.cpp)
