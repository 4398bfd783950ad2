// tamsel-blk import IN.png -o OUT.BLK [--block K] [--into BASE.BLK]
// [--palette keep|image] [--nearest] [--dither none|ordered|diffusion]
// [--transparent K]: a block file from a PNG sheet, saved with the editor's
// own save.
#include <cstring>
#include <map>
#include <string>

#include "files/block_image.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/file_io.h"
#include "tamsel-blk/report.h"
#include "tamsel-blk/sheet_conversion.h"

namespace {

// The parser keeps references to these fields and fills them while it parses, so the object lives
// at file scope and outlasts declare_import; run_import reads it afterwards.
struct ImportOptions {
    std::string picture, output, into;
    int block = 0;       // 1..8; 0: every block of the sheet
    std::string palette; // "keep", "image" or empty: keep with --into or --nearest, image otherwise
    bool nearest = false;
    std::string dither; // "none", "ordered", "diffusion" or empty: none
    // -1 stands for an option not given. It cannot be typed, since the check in declare_import
    // admits 0 to 15, and it goes on to the import unchanged.
    int transparent = -1;
} options;

// The keys must stay the same words as the IsMember list of --dither: run_import looks the text up
// with at(), which throws for a name that is missing here.
const std::map<std::string, Dithering> dither_names = {
    {"none", Dithering::None}, {"ordered", Dithering::Ordered}, {"diffusion", Dithering::Diffusion}};

} // namespace

void declare_import(CLI::App& command) {
    // Back to the defaults before the fields are bound, so that an option left out of the command
    // line keeps its default and not a value from before.
    options = ImportOptions();
    command.add_option("IN.png", options.picture, "The PNG sheet (- for standard input)")->required();
    command.add_option("-o,--output", options.output, "The block file to write (- for standard output)")
        ->required()
        ->type_name("OUT.BLK");
    add_block_option(command, options.block,
                     "Only block K (1-8) of a sheet of eight; for a picture of one block, the block it becomes "
                     "(default 1)");
    command
        .add_option("--into", options.into,
                    "Replace only the imported blocks of this block file and keep the rest (and, unless "
                    "--palette image, its palette)")
        ->type_name("BASE.BLK");
    command
        .add_option("--palette", options.palette,
                    "keep: the palette of BASE.BLK, or the start-up palette (the default with --into or "
                    "--nearest); image: the picture's colours (the default otherwise)")
        ->check(CLI::IsMember({"keep", "image"}).description(""))
        ->type_name("keep|image");
    command.add_flag("--nearest", options.nearest,
                     "A colour not in the palette takes the nearest entry (without --into: of the start-up "
                     "palette)");
    command
        .add_option("--dither", options.dither,
                    "With --nearest, or alone meaning --nearest: how cells of colours not in the palette take "
                    "entries: none (each its nearest), ordered (a 6 x 6 pattern fixed to each block's cells, so "
                    "that tiled blocks meet seamlessly) or diffusion (Floyd-Steinberg, serpentine rows, within "
                    "each block); a colour the palette has is never dithered")
        ->check(CLI::IsMember({"none", "ordered", "diffusion"}).description(""))
        ->type_name("none|ordered|diffusion");
    command
        .add_option("--transparent", options.transparent,
                    "The palette entry (0-15) that pixels with alpha below 128 become")
        ->check(number_from(0, PaletteEntries - 1))
        ->type_name("K");
}

// Ends with ExitFailed when an input cannot be read or the output cannot be written, and with
// ExitNotAccepted when the picture was read but the import refuses it.
int run_import() {
    std::string error;
    std::string picture_name = file_label(options.picture);
    // Standard input can be read through only once, so two inputs cannot share it. This is tested
    // before either is read.
    if (options.picture == "-" && options.into == "-") {
        report("import", "IN.png and --into cannot both be standard input");
        return ExitFailed;
    }

    // Without --into the import goes into this blank start: empty blocks and the default palette.
    // With --into the read below fills it from BASE.BLK, and blocks that are not imported come
    // through from there.
    BlockFileContents base = {BlockBank{}, default_palette, BlockFileSize};
    if (!options.into.empty()) {
        // The reader reports its own failure, so nothing more is said here.
        if (!read_block_input_for_use(options.into, base)) return ExitFailed;
    }

    PngPicture picture;
    if (!read_picture_input(options.picture, DefaultPngLimits, picture, error)) {
        report(picture_name, error);
        return ExitFailed;
    }

    // --dither alone asks for the nearest entries, dithered.
    if (!options.dither.empty()) options.nearest = true;
    ImportChoices choices;
    // From counting at 1 to counting at 0: --block 3 becomes 2, and the 0 of an option not given
    // becomes -1, which is no block's index.
    choices.block = options.block - 1;
    // --nearest alone maps onto the palette there is: BASE.BLK's, or the
    // start-up palette.
    bool image_palette = options.palette.empty() ? options.into.empty() && !options.nearest
                                                 : options.palette == "image";
    choices.palette = image_palette ? PaletteSource::Image : PaletteSource::Keep;
    choices.nearest = options.nearest;
    choices.dither = options.dither.empty() ? Dithering::None : dither_names.at(options.dither);
    choices.transparent = options.transparent;
    ImportResult result;
    // The bank and palette of `base` are changed in place, while `result` carries the error, the
    // notices and the count of cells. On a refusal the function returns before anything is
    // written, so an earlier OUT.BLK stays as it was.
    if (!import_picture(picture, choices, base.bank, base.colours, result)) {
        report(picture_name, result.error);
        return ExitNotAccepted;
    }
    for (const std::string& notice : result.notices) report(picture_name, notice);
    const char* how = choices.dither == Dithering::Ordered     ? " and took an entry by ordered dithering"
                      : choices.dither == Dithering::Diffusion ? " and took an entry by error diffusion"
                                                               : " and took the nearest entry";
    if (result.nearest_cells > 0)
        report(picture_name, std::to_string(result.nearest_cells) + (result.nearest_cells == 1 ? " cell" : " cells") +
                                 " had a colour not in the palette" + how);

    // BASE.BLK is wholly in memory by now, so OUT.BLK may be the same file.
    if (!write_output(options.output, block_file_bytes(base.bank, base.colours), error)) {
        report(file_label(options.output, true), error);
        return ExitFailed;
    }
    return ExitDone;
}
