# JUCE 7 modules compiled from Debian's juce-modules-source into one static,
# position-independent library. Every target that includes a JUCE header links
# juce_config so that all translation units see identical settings.

find_path (JUCE_MODULES_DIR juce_core/juce_core.h
           HINTS /usr/share/juce/modules
           DOC "Folder holding the JUCE module folders")
if (NOT JUCE_MODULES_DIR)
    message (FATAL_ERROR "JUCE modules not found: install Debian's juce-modules-source")
endif()

find_package (PkgConfig REQUIRED)
pkg_check_modules (FREETYPE REQUIRED IMPORTED_TARGET freetype2)
find_package (PNG REQUIRED)
find_package (JPEG REQUIRED)
find_package (ZLIB REQUIRED)
find_package (X11 REQUIRED)
find_package (Threads REQUIRED)

add_library (juce_config INTERFACE)
target_include_directories (juce_config SYSTEM INTERFACE
    ${JUCE_MODULES_DIR}
    ${CMAKE_SOURCE_DIR}/platform/vst2)
target_compile_definitions (juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_XRANDR=0
    JUCE_USE_XINERAMA=0
    JUCE_USE_XCURSOR=0
    JUCE_USE_XSHM=0
    JUCE_USE_XRENDER=0
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_AU=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_ARA=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JucePlugin_Build_VST=1
    JucePlugin_Build_VST3=0
    JucePlugin_Build_AU=0
    JucePlugin_Build_AUv3=0
    JucePlugin_Build_AAX=0
    JucePlugin_Build_Standalone=0
    JucePlugin_Build_Unity=0
    JucePlugin_Build_LV2=0
    JucePlugin_Enable_ARA=0
    JucePlugin_IsSynth=0
    JucePlugin_WantsMidiInput=0
    JucePlugin_ProducesMidiOutput=0
    JucePlugin_IsMidiEffect=0
    JucePlugin_EditorRequiresKeyboardFocus=0
    JucePlugin_VSTNumMidiInputs=16
    JucePlugin_VSTNumMidiOutputs=16)
target_include_directories (juce_config INTERFACE ${FREETYPE_INCLUDE_DIRS})

set (JUCE_MODULE_SOURCES
    juce_core/juce_core.cpp
    juce_events/juce_events.cpp
    juce_data_structures/juce_data_structures.cpp
    juce_graphics/juce_graphics.cpp
    juce_gui_basics/juce_gui_basics.cpp
    juce_audio_basics/juce_audio_basics.cpp
    juce_audio_processors/juce_audio_processors.cpp)
list (TRANSFORM JUCE_MODULE_SOURCES PREPEND ${JUCE_MODULES_DIR}/)

add_library (juce_modules STATIC ${JUCE_MODULE_SOURCES})
target_link_libraries (juce_modules
    PUBLIC juce_config PkgConfig::FREETYPE PNG::PNG JPEG::JPEG ZLIB::ZLIB ${CMAKE_DL_LIBS} rt Threads::Threads)
target_compile_options (juce_modules PRIVATE -w)

# The VST 2 client: compiled into each plug-in shared library (never into a
# static archive, where the linker would drop VSTPluginMain).
set (JUCE_VST2_CLIENT_SOURCES
    ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp
    ${JUCE_MODULES_DIR}/juce_audio_plugin_client/juce_audio_plugin_client_utils.cpp)
set_source_files_properties (${JUCE_VST2_CLIENT_SOURCES} PROPERTIES COMPILE_OPTIONS -w)

# veldt_add_vst2_plugin (target LIBRARIES lib... DEFINITIONS def...)
# A VST 2 shared library exporting VSTPluginMain alone.
function (veldt_add_vst2_plugin target)
    cmake_parse_arguments (ARG "" "OUTPUT_NAME" "LIBRARIES;DEFINITIONS" ${ARGN})
    add_library (${target} SHARED ${JUCE_VST2_CLIENT_SOURCES})
    target_link_libraries (${target} PRIVATE ${ARG_LIBRARIES})
    target_compile_definitions (${target} PRIVATE ${ARG_DEFINITIONS})
    target_link_options (${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL
                         -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/vst2-exports.map)
    set_target_properties (${target} PROPERTIES LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/vst2-exports.map)
    set_target_properties (${target} PROPERTIES PREFIX "" OUTPUT_NAME ${ARG_OUTPUT_NAME})
endfunction()
