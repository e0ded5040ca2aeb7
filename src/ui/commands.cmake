# The settings window's commands and its whole-number fields.
target_sources(glintwork_core PRIVATE SettingsCommands.cpp NumberField.cpp)
