// tamsel-blk: block files to and from PNG pictures and palette files, and a
// look at them, from the command line; the editor's own file code, no window.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "devices/console.h"
#include "tamsel-blk/commands.h"
#include "tamsel-blk/report.h"

static const char exit_statuses[] =
    "Exit status: 0 done; 1 info: the file is not a clean block file, import and palette --set: "
    "the input cannot be converted as asked; 2 wrong usage, or a file that cannot be read or written.";

int main(int argc, char** argv) {
    // Block files and pictures pass through standard input and output as
    // bytes.
    use_binary_standard_streams();
    try {
        CLI::App app("Block files of the Tamsel editor to and from PNG pictures and palette files.", "tamsel-blk");
        app.footer(exit_statuses);
        app.require_subcommand(1, 1);
        app.fallthrough(false);
        std::vector<CLI::App*> chosen(static_cast<size_t>(command_count), nullptr);
        for (int i = 0; i < command_count; ++i) {
            chosen[i] = app.add_subcommand(commands[i].name, commands[i].summary);
            chosen[i]->footer(exit_statuses);
            commands[i].declare(*chosen[i]);
        }
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            CLI::App* help_of = &app;
            for (int i = 0; i < command_count; ++i)
                if (chosen[i]->parsed()) help_of = chosen[i];
            std::fputs(help_of->help(help_of == &app ? "" : "tamsel-blk").c_str(), stdout);
            return ExitDone;
        } catch (const CLI::ParseError& e) {
            std::string subject;
            for (int i = 0; i < command_count; ++i)
                if (chosen[i]->parsed()) subject = commands[i].name;
            report(subject, std::string(e.what()) + " (tamsel-blk " + (subject.empty() ? "" : subject + " ") +
                                "--help tells more)");
            return ExitFailed;
        }
        for (int i = 0; i < command_count; ++i)
            if (chosen[i]->parsed()) return commands[i].run();
        return ExitFailed;
    } catch (const std::exception& e) {
        report("", std::string("cannot go on: ") + e.what());
        return ExitFailed;
    }
}
