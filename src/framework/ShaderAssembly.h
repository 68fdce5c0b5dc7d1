#pragma once
// Turns an effect's fragment source into the texts the framework compiles: the derived
// switches, the edited effect, the call guard, the wrapper main and the optional variants.
#include "sdk/ffglex/ProgramCache.h"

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

// How the wrapper displaces the effect's coordinate in one frame: not at all (Inertia at 0 or
// no generic inertia), by the nine spring taps per pixel, or from the precomputed inertia field.
enum class InertiaPath { Idle, Taps, Field };

// The switches one frame holds constant that decide which wrapper stages run. A software
// rasteriser runs a branch that no pixel takes with its lanes masked off, so an idle stage costs
// as much as a live one; a main program built with the switches fixed leaves the idle stages
// out and draws the same pixels.
struct MainVariant {
    InertiaPath inertia = InertiaPath::Idle;
    bool studio3D = false; // Studio_3D > 0.001
    bool reveal = false;   // the motion reveal request holds
    bool relief = false;   // Volume_3D > 0.001
    bool operator==(const MainVariant& other) const {
        return inertia == other.inertia && studio3D == other.studio3D && reveal == other.reveal &&
               relief == other.relief;
    }
};
constexpr int kMainVariantCount = 3 * 2 * 2 * 2;
// A dense index 0 .. kMainVariantCount - 1.
int MainVariantIndex(const MainVariant& variant);

struct AssembledShader {
    ffglex::ShaderSource mainText;  // handed to the SDK as the fragment code
    ffglex::ShaderSource preText;   // empty unless prePass
    ffglex::ShaderSource stateText; // empty unless statePass
    bool genericInertia = false;
    // What the main text is made of, for its variants: the call-guarded program after the
    // defines block, and the stage switches of the defines block.
    ffglex::ShaderSource program;
    bool make3D = false;
    bool motionReveal = false;
    bool brand = false;
    // Every relief call of the effect takes Volume_3D, so a variant can leave vol3D's relief
    // out while Volume_3D is idle.
    bool reliefFollowsVolume = false;
};

AssembledShader AssembleEffect(const AssemblyInput& input);

// The main text with the variant's switches fixed: the stages it has idle are compiled out and
// the inertia path is chosen by FX_INERTIA_PATH instead of fxInertiaPre. Switches the main text
// does not have, or cannot fix, are left as the main text has them.
ffglex::ShaderSource MainVariantText(const AssembledShader& assembled, const MainVariant& variant);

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

// The parts of any program built on the library: an empty "header" (for the standard header,
// parameter uniforms and defines to go in front of), the "shims", then the call-guarded
// "library", "effect" and, unless empty, "wrapper" (the main that calls the effect).
ffglex::ShaderSource GuardedLibraryProgram(const std::string& effect, const std::string& wrapper);

} // namespace fx
