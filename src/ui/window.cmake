# The settings window's lifecycle and initialisation; its template goes into
# the DLL's own resources.
target_sources(glintwork_core PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/FontFamilyList.cpp
                                      ${CMAKE_CURRENT_LIST_DIR}/DialogKeyboard.cpp)
target_sources(glintwork_plugin PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SettingsDialog.rc)
