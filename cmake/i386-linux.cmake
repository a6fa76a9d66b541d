# Builds the 32-bit x86 library from the same sources on a Debian x86-64
# machine with multiarch i386 packages (g++-multilib and the :i386 -dev
# packages of the system libraries JUCE links).
set (CMAKE_SYSTEM_NAME Linux)
set (CMAKE_SYSTEM_PROCESSOR i686)
# SSE2 arithmetic, as 32-bit x86 plug-ins are built: the same rounding as the
# 64-bit build (no x87 excess precision) and the same denormal control.
set (CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set (CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set (CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set (CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set (CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
set (CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set (ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
