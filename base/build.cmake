# The Unicode character properties of the lower-case mapping's context rule (base/LowerCase).
find_package(ICU REQUIRED COMPONENTS uc)
target_link_libraries(lumbra_core PUBLIC ICU::uc)
