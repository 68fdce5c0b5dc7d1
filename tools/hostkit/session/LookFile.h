#pragma once
// A look: the values of a module's parameters as a small text file of NAME=VALUE lines, the
// syntax of --set, so a look written by the live host renders offline with --look.
#include "Host.h"

#include <string>
#include <vector>

namespace hostkit {

// The NAME=VALUE lines of `text`, in order; blank lines and lines starting with '#' are
// skipped. False with *error naming the line when one has no '='.
bool ParseLook(const std::string& text, std::vector<std::string>* lines, std::string* error);

// Every parameter's value as a line, options by label; `values` are in parameter order.
std::string FormatLook(const std::vector<ParamInfo>& params, const std::vector<float>& values);

// A keys file: one T:NAME=VALUE per line, each as written on the command line (a leading
// "--key " is allowed, so a file of command-line arguments reads as it is). Blank lines and
// '#' comments are skipped. *lastSeconds gets the latest T.
bool ParseKeys(const std::string& text, std::vector<std::string>* keys, double* lastSeconds,
               std::string* error);

// The whole file, or false with *error naming it.
bool ReadTextFile(const std::string& path, std::string* text, std::string* error);
// Written under a temporary name and renamed, so a reader never sees half a file.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* error);

} // namespace hostkit
