#pragma once
// Turns an effect's fragment source into the texts the framework compiles: the derived
// switches, the edited effect, the call guard, the wrapper main and the optional variants.
#include <string>

namespace fx {

struct AssemblyInput {
    std::string effectSource;
    bool make3D = false;       // FX_MAKE_3D
    bool motionGroup = false;  // FX_MOTION_REVEAL: the framework declared the motion group
    bool prePass = false;      // build the FX_PRE variant
    bool statePass = false;    // build the FX_STATE variant
    bool brandOverlay = false; // FX_BRAND
};

struct AssembledShader {
    std::string mainText;  // handed to the SDK as the fragment code
    std::string preText;   // empty unless prePass
    std::string stateText; // empty unless statePass
    bool genericInertia = false;
};

AssembledShader AssembleEffect(const AssemblyInput& input);

// The eight call-guard rules, applied in order, each over the whole text.
std::string ApplyCallGuard(const std::string& text);

// Renames the first "void main()" to the given name and, when replaceUV, every "i_uv" to "fxUV".
std::string EditEffectSource(const std::string& source, const char* mainName, bool replaceUV);

// 1 unless the source contains "bodyVel" or "inertia" (case-sensitive, comments included).
bool UsesGenericInertia(const std::string& effectSource);

// The common shader library with the Studio 3D functions, before the call guard.
std::string LibraryText();

// Shims followed by the call-guarded library and body: what follows the standard header and
// parameter uniforms in any program built on the library.
std::string GuardedLibraryProgram(const std::string& body);

} // namespace fx
