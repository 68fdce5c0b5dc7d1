#pragma once
// Looks by name in one folder. A name that arrives over the network must never reach another
// file: only a plain name is accepted and the extension is always ours.
#include <optional>
#include <string>

namespace zyth_live {

inline const char kLookExtension[] = ".look";

// Letters, digits, spaces, '-', '_' and '.', 1 .. 64 of them, not starting with '.': no path
// separator, no "..", no drive or stream syntax.
bool IsPlainLookName(const std::string& name);

// folder/name.look for a plain name; nothing with *error otherwise.
std::optional<std::string> LookPath(const std::string& folder, const std::string& name,
                                    std::string* error);

// The MIDI mapping saved beside a look: the same path with .midi in place of its extension.
std::string MidiMapPathFor(const std::string& lookPath);

} // namespace zyth_live
