# Warning flags for the project's own code only; JUCE's sources and headers
# stay untouched (they come in as system headers).
option (VELDT_WERROR "Treat warnings in the project's own code as errors" ON)

add_library (veldt_warnings INTERFACE)
target_compile_options (veldt_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor
                        $<$<BOOL:${VELDT_WERROR}>:-Werror>)
