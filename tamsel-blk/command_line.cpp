#include "tamsel-blk/command_line.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "tamsel-blk/commands.h"
#include "tamsel-blk/report.h"

#ifndef TAMSEL_VERSION
#define TAMSEL_VERSION "unknown"
#endif

static const char exit_statuses[] =
    "Exit status: 0 done; 1 info: the file is not a clean block file, import and palette --set: "
    "the input cannot be converted as asked, thumbnail: not a block file; 2 wrong usage, or a file that cannot be read or written.";

// How many single-letter edits (an insertion, a removal, a change, or two
// neighbours swapped) turn `a` into `b`.
static size_t edits_between(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The known name nearest to a mistyped one, when it is near enough to be
// what was meant (at most two edits, and fewer than half its letters).
static std::string nearest_name(const std::string& typed, const std::vector<std::string>& known) {
    std::string best;
    size_t best_edits = 3;
    for (const std::string& name : known) {
        size_t edits = edits_between(typed, name);
        if (edits < best_edits && 2 * edits < name.size()) {
            best = name;
            best_edits = edits;
        }
    }
    return best;
}

static std::string unknown(const char* what, const std::string& typed, const std::vector<std::string>& known) {
    std::string near = nearest_name(typed, known);
    if (!near.empty()) return std::string("unknown ") + what + " '" + typed + "'; did you mean '" + near + "'?";
    std::string list;
    for (const std::string& name : known) list += (list.empty() ? "" : ", ") + name;
    return std::string("unknown ") + what + " '" + typed + "'; the " + what + "s are " + list;
}

// The option an argument names ("--block" of "--block=2", "-o" of
// "-oOUT.BLK"), or empty when it is a value: "-", a negative number, a file.
static std::string option_named(const std::string& argument) {
    if (argument.size() < 2 || argument[0] != '-' ||
        !(std::isalpha(static_cast<unsigned char>(argument[1])) || (argument[1] == '-' && argument.size() > 2)))
        return "";
    if (argument[1] != '-') return argument.substr(0, 2);
    return argument.substr(0, argument.find('='));
}

// Mistyped commands and options, said before CLI11 parses (which would
// only say that an argument was not expected). Empty when none is.
static std::string mistyped(const std::vector<std::string>& args, CLI::App& app, std::string& subject) {
    std::vector<std::string> names;
    for (int i = 0; i < command_count; ++i) names.push_back(commands[i].name);
    if (args.empty()) return "";
    const std::string& first = args[0];
    if (first == "-h" || first == "--help") return "";
    if (!option_named(first).empty()) return unknown("option", first, {"--help", "--version", "-h", "-V"});
    CLI::App* command = nullptr;
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; }))
        if (c->get_name() == first) command = c;
    if (!command) return unknown("command", first, names);
    subject = first;
    std::vector<std::string> options;
    for (const CLI::Option* option : command->get_options()) {
        for (const std::string& name : option->get_lnames()) options.push_back("--" + name);
        for (const std::string& name : option->get_snames()) options.push_back("-" + name);
    }
    for (size_t i = 1; i < args.size() && args[i] != "--"; ++i) {
        std::string option = option_named(args[i]);
        if (option.empty() || std::find(options.begin(), options.end(), option) != options.end()) continue;
        return unknown("option", option, options);
    }
    return "";
}

int run_command_line(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        // As the editor says it.
        if (!args.empty() && (args[0] == "--version" || args[0] == "-V")) {
            std::fputs("tamsel-blk " TAMSEL_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? ExitDone : ExitFailed;
        }
        CLI::App app("Block files of the Tamsel editor to and from PNG pictures and palette files.", "tamsel-blk");
        app.footer(exit_statuses);
        app.require_subcommand(1, 1);
        app.fallthrough(false);
        app.add_flag("-V,--version")->description("Show the version and exit"); // answered before parsing
        // A command named as it is needs only its own options declared (file
        // managers start `thumbnail` for every file they show, and declaring
        // all of them is most of a short run); anything else, the help and a
        // mistyped name among them, is judged with every command there.
        int named = -1;
        for (int i = 0; i < command_count && !args.empty(); ++i)
            if (args[0] == commands[i].name) named = i;
        std::vector<CLI::App*> chosen(static_cast<size_t>(command_count), nullptr);
        for (int i = 0; i < command_count; ++i) {
            if (named >= 0 && i != named) continue;
            chosen[i] = app.add_subcommand(commands[i].name, commands[i].summary);
            chosen[i]->footer(exit_statuses);
            commands[i].declare(*chosen[i]);
        }
        std::string subject;
        std::string typo = mistyped(args, app, subject);
        if (!typo.empty()) {
            report(subject, typo);
            return ExitFailed;
        }
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp&) {
            CLI::App* help_of = &app;
            for (int i = 0; i < command_count; ++i)
                if (chosen[i] && chosen[i]->parsed()) help_of = chosen[i];
            std::fputs(help_of->help(help_of == &app ? "" : "tamsel-blk").c_str(), stdout);
            return ExitDone;
        } catch (const CLI::ParseError& e) {
            for (int i = 0; i < command_count; ++i)
                if (chosen[i] && chosen[i]->parsed()) subject = commands[i].name;
            report(subject, std::string(e.what()) + " (tamsel-blk " + (subject.empty() ? "" : subject + " ") +
                                "--help tells more)");
            return ExitFailed;
        }
        for (int i = 0; i < command_count; ++i)
            if (chosen[i] && chosen[i]->parsed()) return commands[i].run();
        return ExitFailed;
    } catch (const std::bad_alloc&) {
        // Every output goes through the save, which allocates nothing of
        // C++'s: a command that runs out of memory has written no file.
        report_out_of_memory();
        return ExitFailed;
    } catch (const std::exception& e) {
        // Saying it allocates, and memory may be what ran out meanwhile.
        try {
            report("", std::string("cannot go on: ") + e.what());
        } catch (const std::bad_alloc&) {
            report_out_of_memory();
        }
        return ExitFailed;
    }
}
