glintwork_add_test(NAME ui_number_field_tests SOURCES NumberFieldTest.cpp LIBS glintwork_core)
# MessageBoxASpy records the plug-in's calls of MessageBoxA, and
# ChooseFontStandIn its search for ChooseFontA (both through ImportPatch);
# FailingMalloc makes its heap fail.
glintwork_add_test(NAME ui_commands_tests PLUGIN SHARDS 3
                   SOURCES SettingsWindowDriver.cpp LivePreviewTest.cpp ResetTest.cpp SaveApplyTest.cpp
                           FontChooserTest.cpp FontChooserDriver.cpp ChooseFontStandIn.cpp ChooserLibraryTest.cpp MessageBoxASpy.cpp
                           OutOfMemoryTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../settings/ImportPatch.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/../settings/FailingMalloc.cpp)
target_include_directories(ui_commands_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../settings)
glintwork_add_test(NAME ui_mode_buttons_tests PLUGIN SOURCES SettingsWindowDriver.cpp ModeButtonsTest.cpp)
# Real key presses and clicks go to whichever window is in front: one such
# program at a time.
glintwork_add_test(NAME ui_face_choice_input_tests PLUGIN SOURCES SettingsWindowDriver.cpp FaceChoiceInputTest.cpp
                   LOCKS keyboard)
# Counts the plug-in's lookups of its window's controls by id (ImportPatch).
glintwork_add_test(NAME ui_control_lookup_tests PLUGIN
                   SOURCES SettingsWindowDriver.cpp ControlLookupTest.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../settings/ImportPatch.cpp)
target_include_directories(ui_control_lookup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../settings)
# The settings window at 150 %: previews, fields and the font chooser at the
# window's DPI, and at the DPI a WM_DPICHANGED tells it (ChooseFontStandIn
# records what the plug-in asks the chooser).
glintwork_add_test(NAME ui_display_scale_tests PLUGIN DPIS 144
                   SOURCES SettingsWindowDriver.cpp FontChooserDriver.cpp ChooseFontStandIn.cpp DisplayScaleTest.cpp
                           ${CMAKE_CURRENT_SOURCE_DIR}/../settings/ImportPatch.cpp)
target_include_directories(ui_display_scale_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/../settings)
# The settings window moved to a screen of another scale, at 100 % and 150 %:
# the standard dialog font's preview, and the real font chooser's size and
# answer before and after the move.
glintwork_add_test(NAME ui_scale_change_tests PLUGIN DPIS 96 144
                   SOURCES SettingsWindowDriver.cpp FontChooserDriver.cpp ScaleChangeTest.cpp)
# What loading the plug-in adds to a process: a program that links neither
# comdlg32 nor comctl32 itself.
glintwork_add_test(NAME ui_loaded_modules_tests PLUGIN SOURCES SettingsWindowDriver.cpp FontChooserDriver.cpp
                                                             LoadedModulesTest.cpp)
