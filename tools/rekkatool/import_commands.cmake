# rekkatool's import commands, which run the plug-ins of tuneport.
target_sources(rekkatool PRIVATE ${CMAKE_CURRENT_LIST_DIR}/import_commands.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/import_commands.h
                                 ${CMAKE_CURRENT_LIST_DIR}/terminal_site.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/terminal_site.h)
# Loaded beside the tool when the classes are not registered.
add_dependencies(rekkatool tuneport)
