# The program on a virtual display, found through the accessibility bus and driven with xdotool,
# against the sample catalogue service on the port of the program's built-in service address.
find_package(Qt6 REQUIRED COMPONENTS DBus)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(${name} PRIVATE Qt6::Gui Qt6::DBus PkgConfig::XCB)
target_compile_definitions(${name} PRIVATE LUMBRA_SAMPLE_SERVICE="$<TARGET_FILE:sample-service>")
add_dependencies(${name} sample-service)
set_tests_properties(${name} PROPERTIES TIMEOUT 600 RESOURCE_LOCK catalogue_service_port)
