# `cmake --install` and the .deb: the executable in bin/ and the game data in
# share/ironroad/assets/, where the executable looks first (relative to itself), so the
# installed game runs wherever the tree is put.
include(GNUInstallDirs)
install(TARGETS ironroad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/ironroad/assets)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ironroad)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ironroad developers <ironroad@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D action game: an armoured truck against chasing enemy vehicles")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the executable links come from dpkg-shlibdeps. libcurl is named here as
# well, since the game may open it at run time rather than link it, and so are the GL and EGL
# libraries that libepoxy opens, with Mesa's drivers to draw on a machine without a GPU driver.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl3-gnutls, libgl1, libegl1, libgl1-mesa-dri, libegl-mesa0")
set(CPACK_STRIP_FILES ON)
include(CPack)
