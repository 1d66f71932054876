# The Windows version resource and manifest, configured from the version of the project that
# includes this file (PROJECT_VERSION and its parts) into ${CMAKE_CURRENT_BINARY_DIR}/versioninfo.rc.
# The real build and the Windows test program both include it, so they carry the same resource.

# The product version names the release line, which moves more slowly than the file version.
set(KELVANE_PRODUCT_VERSION_MAJOR 1)
set(KELVANE_PRODUCT_VERSION_MINOR 0)

set(KELVANE_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/kelvane.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/versioninfo.rc.in
               ${CMAKE_CURRENT_BINARY_DIR}/versioninfo.rc @ONLY)
