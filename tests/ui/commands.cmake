glintwork_add_test(NAME ui_number_field_tests SOURCES NumberFieldTest.cpp LIBS glintwork_core)
glintwork_add_test(NAME ui_commands_tests PLUGIN
                   SOURCES SettingsWindowDriver.cpp LivePreviewTest.cpp ResetAndModeTest.cpp SaveApplyTest.cpp
                           FontChooserTest.cpp)
