# Address and undefined-behaviour sanitizers for the whole build, JUCE included,
# so that class layouts and allocators agree across every translation unit.
if (VELDT_SANITIZE)
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
endif()
