# The program's test talks to its virtual X display with xcb.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${name} PRIVATE PkgConfig::XCB)
