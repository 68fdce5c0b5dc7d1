#pragma once
#include <string>

namespace hostkit {

// The shipped module beside the running executable: ZythNegalume.so, or .dll on Windows.
// `argv0` locates the executable where the platform cannot say.
std::string DefaultModulePath(const char* argv0);

} // namespace hostkit
