# The Debian package: `cpack -G DEB` in a build folder (or `./run --package`).
# It installs the programs and the templates under /opt/mxstock, read-only; the marker
# file mxstock.installed beside the programs makes them keep each user's writable files in
# $XDG_DATA_HOME/mxstock, seeded from the templates at first start (core/data/appfolders.h).
set(MX_OPT opt/mxstock)
# cpack packs what is built and builds nothing itself: the test that packs runs beside
# other tests, which must not see the build folder change under them.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)
install(TARGETS mxstock mxstock-cli mxstock-server RUNTIME DESTINATION ${MX_OPT})
# The floor companion's web app, when its build put it beside the programs.
install(DIRECTORY ${MX_APP_DIR}/web DESTINATION ${MX_OPT} OPTIONAL)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/mxstock-server.service DESTINATION usr/lib/systemd/user)
if(TARGET Update)
  install(TARGETS Update RUNTIME DESTINATION ${MX_OPT})
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/nav ${CMAKE_SOURCE_DIR}/resources/help
        ${CMAKE_SOURCE_DIR}/resources/Reports DESTINATION ${MX_OPT})
install(FILES ${CMAKE_SOURCE_DIR}/resources/update.ini ${CMAKE_SOURCE_DIR}/resources/package/mxstock.installed
        DESTINATION ${MX_OPT})
# The delivered databases and the import template are made afresh for the package: the
# build folder's copies are the portable program's own and may have been used.
install(CODE "
  set(dest \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${MX_OPT}\")
  file(MAKE_DIRECTORY \"\${dest}/data\" \"\${dest}/Excel\")
  execute_process(COMMAND \"$<TARGET_FILE:mxschema>\" deliver \"\${dest}/data\" RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR \"mxschema deliver failed: \${rc}\")
  endif()
  execute_process(COMMAND \"$<TARGET_FILE:mxgoodstemplate>\" \"\${dest}/Excel/商品资料模板.xls\" RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR \"mxgoodstemplate failed: \${rc}\")
  endif()
")
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/mxstock.desktop DESTINATION usr/share/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/mxstock.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright DESTINATION usr/share/doc/mxstock)
# Commands on the PATH; the programs find their folder through the link.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/package-links)
foreach(prog mxstock mxstock-cli mxstock-server)
  file(CREATE_LINK /${MX_OPT}/${prog} ${CMAKE_BINARY_DIR}/package-links/${prog} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/package-links/${prog} DESTINATION usr/bin)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mxstock)
set(CPACK_PACKAGE_VENDOR Morvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Morvix仓库管理软件: warehouse and inventory for small companies")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvix <support@morvix.cn>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.morvix.cn)
# The libraries the programs link come from dpkg-shlibdeps; these are loaded at run time:
# the database drivers, the SVG icon engine, the X11 platform and the CJK font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6sql6-sqlite, libqt6sql6-psql, libqt6svg6, qt6-qpa-plugins, fonts-noto-cjk")
# pg_dump and pg_restore back up and restore a network-edition account set.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, postgresql-client")
include(CPack)
