# The sample catalogue service: a tool and a test server, outside both libraries.
add_executable(sample-service ${PROJECT_SOURCE_DIR}/tools/sample-service/main.cpp)
target_link_libraries(sample-service PRIVATE lumbra_settings Qt6::Core Qt6::Network Qt6::HttpServer)
target_compile_definitions(sample-service PRIVATE
  LUMBRA_SAMPLE_DATA="${PROJECT_SOURCE_DIR}/tools/sample-service/sample-catalogue.json")
