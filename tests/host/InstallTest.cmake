# Runs the install step into scratch folders, as a user and under a prefix,
# and loads the installed library from where a host looks for it.
#   -DBUILD=build folder -DHOST=veldt-host -DNAME=installed file name
#   -DHOME_PREFIX=the configured prefix when it is the home folder, else empty
#   -DSCRATCH=scratch folder
file (REMOVE_RECURSE "${SCRATCH}")

function (install_and_load expected)
    execute_process (COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

    if (NOT result EQUAL 0)
        message (FATAL_ERROR "install ${ARGN} failed: ${output}")
    endif()

    if (NOT EXISTS "${expected}")
        message (FATAL_ERROR "install ${ARGN} did not write ${expected}: ${output}")
    endif()

    execute_process (COMMAND "${HOST}" info "${expected}" RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)

    if (NOT result EQUAL 0 OR NOT output MATCHES "effect name: Veldt-3K\n")
        message (FATAL_ERROR "the installed ${expected} does not load: ${output}")
    endif()
endfunction()

install_and_load ("${SCRATCH}/prefix/lib/vst/${NAME}" --prefix "${SCRATCH}/prefix")

# Without a prefix: the user's ~/.vst, staged under DESTDIR so that the real
# one is left alone.
if (HOME_PREFIX)
    set (ENV{DESTDIR} "${SCRATCH}/staged")
    install_and_load ("${SCRATCH}/staged${HOME_PREFIX}/.vst/${NAME}")
endif()
