# tamsel-blk: block files to and from PNG, without a window. The pictures'
# library, tamsel-blk's parts and the program, the same in the Linux and the
# Windows build; each finds PNG, CLI11 and nlohmann_json before including
# this.

# pictures/block_sheet.h and pictures/palette_text.h take the store's types.
add_library(tamsel_pictures STATIC ${PICTURES_SOURCES})
target_link_libraries(tamsel_pictures PUBLIC tamsel_blocks PRIVATE PNG::PNG nlohmann_json::nlohmann_json)

# The headers of tamsel-blk/ hand out the store's and the pictures' types,
# and commands.h CLI11's.
add_library(tamsel_blk_parts STATIC ${BLK_SOURCES})
target_link_libraries(tamsel_blk_parts PUBLIC tamsel_pictures tamsel_blocks CLI11::CLI11
                                       PRIVATE tamsel_recovery tamsel_files tamsel_devices nlohmann_json::nlohmann_json)
set_property(SOURCE tamsel-blk/command_line.cpp APPEND PROPERTY COMPILE_DEFINITIONS
                                                     TAMSEL_VERSION="${PROJECT_VERSION}")
add_executable(tamsel-blk tamsel-blk/main.cpp)
target_link_libraries(tamsel-blk PRIVATE tamsel_blk_parts)
