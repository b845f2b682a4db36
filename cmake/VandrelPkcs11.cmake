# The PKCS#11 interface as Vandrel::Pkcs11Header: only the standard header
# from p11-kit (Debian's libp11-kit-dev), never its library. Modules are
# loaded at run time through C_GetFunctionList, so the Windows build uses the
# same header and needs no library of its own. The header lies outside the
# MinGW sysroot, hence the search outside the cross-compiling roots.
find_path(VANDREL_PKCS11_INCLUDE_DIR p11-kit/pkcs11.h
    PATH_SUFFIXES p11-kit-1
    PATHS /usr/include /usr/local/include
    NO_CMAKE_FIND_ROOT_PATH)
if(NOT VANDREL_PKCS11_INCLUDE_DIR)
    message(FATAL_ERROR "No p11-kit/pkcs11.h found (Debian package libp11-kit-dev; scripts/install-deps.sh installs it)")
endif()
add_library(vandrel_pkcs11_header INTERFACE)
add_library(Vandrel::Pkcs11Header ALIAS vandrel_pkcs11_header)
target_include_directories(vandrel_pkcs11_header SYSTEM INTERFACE "${VANDREL_PKCS11_INCLUDE_DIR}")
