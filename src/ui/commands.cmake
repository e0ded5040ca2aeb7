# The settings window's commands, its whole-number fields and the preset panels
# (fields, face box, preview) that the commands and the window fill alike.
target_sources(glintwork_core PRIVATE SettingsCommands.cpp NumberField.cpp PresetPanel.cpp)
