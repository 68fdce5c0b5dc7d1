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
    bool volumeParam = false;  // the effect has a parameter named Volume_3D
};

struct AssembledShader {
    std::string mainText;  // handed to the SDK as the fragment code
    std::string preText;   // empty unless prePass
    std::string stateText; // empty unless statePass
    bool genericInertia = false;
    // The main text without the stages that are often idle: Studio 3D, the motion reveal and,
    // when leanDropsRelief, the relief of vol3D. Drawn instead of the main text while they are
    // idle, it gives the same pixels without paying for code that would only run masked off.
    // Empty when the main text has none of them.
    std::string leanText;
    bool leanDropsRelief = false; // the lean text is only for frames with Volume_3D <= 0.001
};

AssembledShader AssembleEffect(const AssemblyInput& input);

// The eight call-guard rules, applied in order, each over the whole text.
std::string ApplyCallGuard(const std::string& text);

// Renames the first "void main()" to the given name and, when replaceUV, every "i_uv" to "fxUV".
std::string EditEffectSource(const std::string& source, const char* mainName, bool replaceUV);

// 1 unless the source contains "bodyVel" or "inertia" (case-sensitive, comments included).
bool UsesGenericInertia(const std::string& effectSource);

// True when the source relights (vol3D or vol3DPM) and every such call's amount is Volume_3D.
bool ReliefTakesVolume3D(const std::string& effectSource);

// The common shader library with the Studio 3D functions, before the call guard.
std::string LibraryText();

// Shims followed by the call-guarded library and body: what follows the standard header and
// parameter uniforms in any program built on the library.
std::string GuardedLibraryProgram(const std::string& body);

} // namespace fx
