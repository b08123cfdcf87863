# The interface's files, Brotli-compressed into the executable at build time.
#
# Keys: a file under assets/public/ is keyed "/" + its path inside public/ (the logo,
# "/logo-velqo.ico"); any other file under assets/ is keyed "/assets/" + its path inside
# assets/ (the style sheet "/assets/lumbra.qss", icons "/assets/icons/<name>.svg"); the
# Roboto fonts are keyed "/fonts/<file name>". host/AssetKeys.h names them for the code.

add_executable(lumbra_assetpack ${PROJECT_SOURCE_DIR}/tools/assetpack/assetpack.cpp)
target_compile_options(lumbra_assetpack PRIVATE -Wall -Wextra)
target_link_libraries(lumbra_assetpack PRIVATE PkgConfig::BROTLI)

set(LUMBRA_ROBOTO_STYLES Regular Medium Bold Italic)
set(lumbra_asset_args)
set(lumbra_asset_inputs)
foreach(style IN LISTS LUMBRA_ROBOTO_STYLES)
  unset(font CACHE)
  find_file(font Roboto-${style}.ttf
    PATHS /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF /usr/share/fonts/truetype/roboto/hinted
          /usr/share/fonts/truetype/roboto
    NO_DEFAULT_PATH)
  if(NOT font)
    message(FATAL_ERROR "Roboto-${style}.ttf not found: install the Debian package fonts-roboto")
  endif()
  list(APPEND lumbra_asset_args "/fonts/Roboto-${style}.ttf=${font}")
  list(APPEND lumbra_asset_inputs ${font})
  unset(font CACHE)
endforeach()

file(GLOB_RECURSE lumbra_asset_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/*)
foreach(file IN LISTS lumbra_asset_files)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/assets ${file})
  if(rel MATCHES "(^|/)\\.")
    continue() # hidden files (editor backups and the like)
  endif()
  if(rel MATCHES "^public/(.*)$")
    set(key "/${CMAKE_MATCH_1}")
  else()
    set(key "/assets/${rel}")
  endif()
  list(APPEND lumbra_asset_args "${key}=${file}")
  list(APPEND lumbra_asset_inputs ${file})
endforeach()

# The list of entries, rewritten only when it changes, so that adding or removing a file
# repacks the table.
string(REPLACE ";" "\n" lumbra_asset_list "${lumbra_asset_args}")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/host/AssetList.txt CONTENT "${lumbra_asset_list}\n"
     @ONLY)

set(lumbra_asset_logo ${PROJECT_SOURCE_DIR}/assets/public/logo-velqo.ico)
set(lumbra_asset_table ${PROJECT_BINARY_DIR}/generated/host/AssetData.cpp)
add_custom_command(
  OUTPUT ${lumbra_asset_table}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/generated/host
  COMMAND lumbra_assetpack ${lumbra_asset_table} ${lumbra_asset_logo} ${lumbra_asset_args}
  DEPENDS lumbra_assetpack ${lumbra_asset_inputs} ${PROJECT_BINARY_DIR}/generated/host/AssetList.txt
  COMMENT "Packing the interface's assets"
  VERBATIM)
target_sources(lumbra_core PRIVATE ${lumbra_asset_table})

# Windows builds: the executable's version resource (product name and version only). The
# executable is defined after this file, so the resource joins it at the end of the project.
if(WIN32)
  set(lumbra_version_rc ${PROJECT_BINARY_DIR}/generated/host/version.rc)
  file(CONFIGURE OUTPUT ${lumbra_version_rc} CONTENT [[
1 VERSIONINFO
FILEVERSION @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0
PRODUCTVERSION @PROJECT_VERSION_MAJOR@,@PROJECT_VERSION_MINOR@,@PROJECT_VERSION_PATCH@,0
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "ProductName", "lumbra"
      VALUE "ProductVersion", "@PROJECT_VERSION@"
      VALUE "FileVersion", "@PROJECT_VERSION@"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
]] @ONLY)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL target_sources lumbra PRIVATE ${lumbra_version_rc})
endif()
