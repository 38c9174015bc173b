# File modes of the packages CPack builds: directories 0755, files 0644, programs and libraries
# 0755, whatever the umask of the person who builds (umask 002 gave group-writable directories,
# 077 directories only root could enter). Directories CPack creates while it installs get 0755;
# then, before the package is packed, every entry of the staging folder is set to those modes (files
# copied by install(DIRECTORY) keep the modes they have in the checkout otherwise).
# Include before include(CPack).
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/normalise_package_modes.cmake)
