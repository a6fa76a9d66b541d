# `cmake --install build` puts the plug-in where Linux VST 2 hosts look for
# it: the user's ~/.vst when no prefix is given, PREFIX/lib/vst with
# `--prefix PREFIX` (a system-wide or packaged install). The 32-bit build's
# library is named Veldt-3K-i386.so, so both can share a folder and a host
# loads the one of its own architecture.
if (CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set (CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH
         "Install prefix: the plug-in goes to ~/.vst when this is the home folder, else to PREFIX/lib/vst" FORCE)
endif()

if (CMAKE_SIZEOF_VOID_P EQUAL 4)
    set (VELDT_INSTALLED_NAME Veldt-3K-i386.so)
else()
    set (VELDT_INSTALLED_NAME Veldt-3K.so)
endif()

# The folder is chosen when installing, so that --prefix given then counts.
install (CODE "
    if (CMAKE_INSTALL_PREFIX STREQUAL \"$ENV{HOME}\")
        set (veldtVstFolder \"\${CMAKE_INSTALL_PREFIX}/.vst\")
    else()
        set (veldtVstFolder \"\${CMAKE_INSTALL_PREFIX}/lib/vst\")
    endif()
    file (INSTALL \"$<TARGET_FILE:veldt_vst2>\" DESTINATION \"\${veldtVstFolder}\"
          RENAME ${VELDT_INSTALLED_NAME} FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
")
