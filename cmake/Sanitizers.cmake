# Sanitizers for the whole build, JUCE included, so that class layouts and
# allocators agree across every translation unit.
option (VELDT_TSAN "Build with the thread sanitizer (the processor tests only)" OFF)
option (VELDT_FUZZ "Build the libFuzzer targets with address and undefined-behaviour sanitizers (clang)" OFF)

if (VELDT_SANITIZE)
    add_compile_options (-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
endif()

if (VELDT_TSAN)
    add_compile_options (-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options (-fsanitize=thread)
endif()

# Coverage instrumentation everywhere, JUCE's parsers included; only the fuzz
# targets link libFuzzer's driver.
if (VELDT_FUZZ)
    add_compile_options (-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options (-fsanitize=address,undefined)
endif()
