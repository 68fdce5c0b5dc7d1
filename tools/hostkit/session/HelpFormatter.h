#pragma once
// --help as zyth-render and zyth-live print it: each option with its value's name only. CLI11
// would add "=default", "x 2" and "Excludes: ..." there; the descriptions say those in words.
#include <CLI/CLI.hpp>

#include <string>

namespace hostkit {

class HelpFormatter : public CLI::Formatter {
public:
    explicit HelpFormatter(std::string usage) : usage(std::move(usage)) {}
    std::string make_usage(const CLI::App*, std::string) const override { return usage; }
    std::string make_option_opts(const CLI::Option* option) const override {
        return option->get_type_size() == 0 || option->get_type_name().empty()
                   ? std::string()
                   : " " + option->get_type_name();
    }

private:
    std::string usage;
};

// The exit statuses both tools share, as --help states them.
const char kExitStatusHelp[] =
    "Exit status: 0 done; 1 failed while running (the module, the window, a file being\n"
    "  written); 2 bad usage or input (a missing or unreadable input, a bad option), and\n"
    "  nothing was written";

} // namespace hostkit
