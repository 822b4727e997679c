# The license and the Debian packaging: the files every install carries beside the
# programs (copyright, changelog) and the settings of `cpack -G DEB`, which
# scripts/package.sh drives.

set(SORVANE_MAINTAINER "Sorvane developers <sorvane@lists.sorvane.org>")
set(SORVANE_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/sorvane")

# Debian keeps a package's changelog compressed with gzip -9n (no name, no time stamp).
find_program(SORVANE_GZIP gzip REQUIRED)
set(_changelog_gz "${PROJECT_BINARY_DIR}/packaging/changelog.gz")
add_custom_command(OUTPUT "${_changelog_gz}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/packaging"
    COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" sh "${SORVANE_GZIP}"
            "${PROJECT_SOURCE_DIR}/packaging/changelog" "${_changelog_gz}"
    DEPENDS "${PROJECT_SOURCE_DIR}/packaging/changelog"
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(sorvane_changelog ALL DEPENDS "${_changelog_gz}")
install(FILES "${_changelog_gz}" "${PROJECT_SOURCE_DIR}/packaging/copyright" DESTINATION "${SORVANE_DOC_DIR}")

set(CPACK_PACKAGE_NAME sorvane)
set(CPACK_PACKAGE_VENDOR "Sorvane developers")
set(CPACK_PACKAGE_CONTACT "${SORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet radio for Douban FM with synced desktop lyrics")
set(CPACK_PACKAGE_DESCRIPTION [=[
Sorvane plays the channels of the Douban FM service song after song. Its
small window shows title, artist, cover, bit rate, time, progress and the
current lyric line; a transparent always-on-top window draws that line in
large outlined letters on the desktop. Favourite songs are kept in a list
that survives restarts, and the current song can be shared as a QR code.

Media keys and desktop player widgets control it through MPRIS 2. The
package also holds sorvane-station, a local stand-in for the service with a
demo catalogue (sorvane --demo plays from it), and sorvane-qr, the QR code
encoder on the command line.
]=])
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/sorvane/sorvane")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Library dependencies come from dpkg-shlibdeps; these are what it cannot see: the SVG
# icon plugin, the X11 platform plugin, libmpv (opened at run time) and the fonts for
# Chinese text.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6 (>= 6.4), qt6-qpa-plugins, fonts-noto-cjk, libmpv${SORVANE_MPV_SONAME_VERSION}")
# The programs are stripped; their debug symbols go into sorvane-dbgsym (a .ddeb).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Folders owned by the base system keep their usual modes.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
