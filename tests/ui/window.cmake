# The settings window's template, lifecycle and initialisation.
glintwork_add_test(NAME ui_settings_template SOURCES ${CMAKE_CURRENT_LIST_DIR}/SettingsTemplateTest.cpp PLUGIN)
glintwork_add_test(NAME ui_font_family_list SOURCES ${CMAKE_CURRENT_LIST_DIR}/FontFamilyListTest.cpp LIBS glintwork_core)
