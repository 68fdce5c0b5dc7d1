/*
 * Builds shader texts from an effect's source by plain text search, without parsing the language.
 * AssembleEffect edits the effect, guards its calls, joins it with the library and a wrapper, and
 * puts a block of defines in front to make the main text. It keeps the part behind the defines, so
 * MainVariantText can later put other defines ahead of the same program. Comments in the effect
 * are searched like code.
 */
#include "framework/ShaderAssembly.h"

#include "framework/FrameworkParams.h"
#include "framework/shaders/CommonLibrary.h"
#include "framework/shaders/SafeMathShims.h"
#include "framework/shaders/Studio3D.h"
#include "framework/shaders/VariantMains.h"
#include "framework/shaders/WrapperMain.h"

#include <cctype>
#include <vector>

namespace fx {

namespace {

struct GuardRule {
    const char* name;
    const char* replacement;
};

// Order matters: inversesqrt is listed before sqrt (and is protected from it by the
// preceding-character test), log2 before log (protected by the "(" test).
constexpr GuardRule kGuardRules[] = {
    {"smoothstep", "fxSmoothstep"},
    {"normalize", "fxNormalize"},
    {"inversesqrt", "inversesqrt"},
    {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},
    {"atan", "fxAtan"},
    {"log2", "fxLog2"},
    {"log", "fxLog"},
};

bool IsIdentifierOrMember(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

// Replaces the name only where it is a whole word followed by "(", with spaces or tabs allowed
// between: "pow (x, 2.)" becomes "fxPow (x, 2.)", while "mypow(" and "a.pow(" stay.
void ApplyRule(std::string& text, const GuardRule& rule) {
    const std::string name = rule.name;
    const std::string replacement = rule.replacement;
    size_t pos = text.find(name);
    while (pos != std::string::npos) {
        size_t next = pos + name.size();
        if (pos == 0 || !IsIdentifierOrMember(text[pos - 1])) {
            size_t after = next;
            while (after < text.size() && (text[after] == ' ' || text[after] == '\t'))
                ++after;
            if (after < text.size() && text[after] == '(') {
                text.replace(pos, name.size(), replacement);
                // Continuing behind the replacement keeps a rule from matching its own output,
                // which matters for inversesqrt, replaced by itself.
                next = pos + replacement.size();
            }
        }
        pos = text.find(name, next);
    }
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    size_t pos = text.find(from);
    while (pos != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Skips the inserted text, so the loop ends even when the replacement contains the
        // searched text.
        pos = text.find(from, pos + to.size());
    }
}

// Writes each switch as 1 or 0 and then the same declarations whatever the switches are, so two
// blocks differ only in their digits.
std::string DefinesBlock(bool genericInertia, bool make3D, bool motionReveal, bool brand) {
    auto digit = [](bool on) { return on ? std::string("1\n") : std::string("0\n"); };
    return "#define FX_GENERIC_INERTIA " + digit(genericInertia) + "#define FX_MAKE_3D " +
           digit(make3D) + "#define FX_MOTION_REVEAL " + digit(motionReveal) + "#define FX_BRAND " +
           digit(brand) +
           "vec2 fxUV;\n"
           "vec2 fxUV0;\n"
           "uniform sampler2D revealField;\n"
           "uniform sampler2D inertiaField;\n"
           "uniform float fxInertiaPre;\n";
}

// The variants keep the effect's i_uv and call its fxPre / fxState instead of its main.
ffglex::ShaderSource VariantText(const std::string& effectSource, const char* header,
                                 const char* variantMain) {
    // The effect's main is renamed because variantMain brings the program's own entry point.
    return header + GuardedLibraryProgram(EditEffectSource(effectSource, "fxUnusedMainZyth", false),
                                          variantMain);
}

} // namespace

std::string ApplyCallGuard(const std::string& text) {
    std::string out = text;
    for (const GuardRule& rule : kGuardRules)
        ApplyRule(out, rule);
    return out;
}

std::string EditEffectSource(const std::string& source, const char* mainName, bool replaceUV) {
    std::string out = source;
    const std::string original = "void main()";
    size_t pos = out.find(original);
    // Only this exact spelling is found; a source without it keeps its text here.
    if (pos != std::string::npos)
        out.replace(pos, original.size(), std::string("void ") + mainName + "()");
    if (replaceUV)
        ReplaceAll(out, "i_uv", "fxUV");
    return out;
}

bool UsesGenericInertia(const std::string& effectSource) {
    return effectSource.find("bodyVel") == std::string::npos &&
           effectSource.find("inertia") == std::string::npos;
}

// Answers true only if at least one call is found and each one passes; the first that cannot be
// followed gives false, which keeps the relief in every variant.
bool ReliefTakesVolume3D(const std::string& effectSource) {
    bool relights = false;
    for (size_t at = effectSource.find("vol3D"); at != std::string::npos;
         at = effectSource.find("vol3D", at + 1)) {
        // Five is the length of "vol3D"; a PM suffix is stepped over too, so both functions share
        // the check.
        size_t open = at + 5;
        if (effectSource.compare(open, 2, "PM") == 0)
            open += 2;
        while (open < effectSource.size() &&
               std::isspace(static_cast<unsigned char>(effectSource[open])))
            ++open;
        if (open >= effectSource.size() || effectSource[open] != '(')
            return false; // named without being called: not a call this check can follow
        // The amount is the text after the call's last top-level comma.
        int depth = 0;
        // Depth 1 is the call's own argument list. In "vol3D(uv, f(a, b), Volume_3D)" the comma
        // inside f is at depth 2 and is passed over, so the amount is read after the second comma
        // of depth 1.
        size_t lastComma = std::string::npos, close = open;
        for (; close < effectSource.size(); ++close) {
            const char c = effectSource[close];
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                break;
            else if (c == ',' && depth == 1)
                lastComma = close;
        }
        if (close >= effectSource.size() || lastComma == std::string::npos)
            return false;
        std::string amount = effectSource.substr(lastComma + 1, close - lastComma - 1);
        amount.erase(0, amount.find_first_not_of(" \t\r\n"));
        amount.erase(amount.find_last_not_of(" \t\r\n") + 1);
        // The trimmed text must be the bare parameter name; "Volume_3D * 0.5" already gives false.
        if (amount != params::kVolume3D)
            return false;
        relights = true;
    }
    return relights;
}

std::string LibraryText() {
    return std::string(kCommonLibrary) + kStudio3D;
}

ffglex::ShaderSource GuardedLibraryProgram(const std::string& effect, const std::string& wrapper) {
    // The shims are not guarded, so they keep calling the real built-ins. The guard's rules look
    // at one call at a time, so guarding each part is guarding their whole.
    std::vector<ffglex::ShaderPart> parts = {
        {"header", std::string()},
        {"shims", kSafeMathShims},
        {"library", ApplyCallGuard(LibraryText() + "\n")},
        {"effect", ApplyCallGuard(wrapper.empty() ? effect : effect + "\n")}};
    // The effect part gets its closing newline only when a wrapper follows, so the wrapper starts
    // on a line of its own.
    if (!wrapper.empty())
        parts.push_back({"wrapper", ApplyCallGuard(wrapper)});
    return parts;
}

int MainVariantIndex(const MainVariant& variant) {
    // Mixed radix with inertia as the highest digit: Field with studio3D and relief but no reveal
    // gives ((2 * 2 + 1) * 2 + 0) * 2 + 1 = 21, and with reveal as well 23, the last slot. A new
    // switch or path must also change kMainVariantCount.
    return ((static_cast<int>(variant.inertia) * 2 + (variant.studio3D ? 1 : 0)) * 2 +
            (variant.reveal ? 1 : 0)) *
               2 +
           (variant.relief ? 1 : 0);
}

AssembledShader AssembleEffect(const AssemblyInput& input) {
    AssembledShader out;
    out.genericInertia = UsesGenericInertia(input.effectSource);

    // The main text and its variants differ only in the defines ahead of this.
    out.program = GuardedLibraryProgram(EditEffectSource(input.effectSource, "fxMainZyth", true),
                                        kWrapperMain);
    out.make3D = input.make3D;
    out.motionReveal = input.motionGroup;
    out.brand = input.brandOverlay;
    // Without the parameter there is no Volume_3D value to follow, so the relief is never compiled
    // out.
    out.reliefFollowsVolume = input.volumeParam && ReliefTakesVolume3D(input.effectSource);
    out.mainText =
        DefinesBlock(out.genericInertia, out.make3D, out.motionReveal, out.brand) + out.program;

    if (input.prePass)
        out.preText = VariantText(input.effectSource, kPreHeader, kPreMain);
    if (input.statePass)
        out.stateText = VariantText(input.effectSource, kStateHeader, kStateMain);
    return out;
}

ffglex::ShaderSource MainVariantText(const AssembledShader& assembled, const MainVariant& variant) {
    // Without generic inertia the path makes no difference, so Taps and Field give the same text
    // as Idle.
    const bool displaces = assembled.genericInertia && variant.inertia != InertiaPath::Idle;
    std::string fixed;
    if (assembled.reliefFollowsVolume && !variant.relief)
        fixed += "#define FX_RELIEF_IDLE\n";
    if (displaces)
        fixed += variant.inertia == InertiaPath::Field ? "#define FX_INERTIA_PATH 2\n"
                                                       : "#define FX_INERTIA_PATH 1\n";
    // A switch can only be turned off here, never on, since each is combined with what the main
    // text has. When nothing is fixed and no digit changes, the result equals the main text, which
    // is how MainVariants::Request recognises that no separate program is needed.
    return fixed +
           DefinesBlock(displaces, assembled.make3D && variant.studio3D,
                        assembled.motionReveal && variant.reveal, assembled.brand) +
           assembled.program;
}

} // namespace fx
