# The program's first run talks to its virtual X display with xcb, and takes the port of the
# build's catalogue service address, which other tests may want too.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${name} PRIVATE PkgConfig::XCB)
set_tests_properties(${name} PROPERTIES RESOURCE_LOCK catalogue_service_port)
