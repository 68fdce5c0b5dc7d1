#include "framework/ShaderAssembly.h"
namespace fx {
AssembledShader AssembleEffect(const AssemblyInput& input) {
    AssembledShader out;
    out.mainText = input.effectSource;
    out.genericInertia = UsesGenericInertia(input.effectSource);
    return out;
}
std::string ApplyCallGuard(const std::string& text) {
    return text;
}
std::string EditEffectSource(const std::string& source, const char*, bool) {
    return source;
}
bool UsesGenericInertia(const std::string& s) {
    return s.find("bodyVel") == std::string::npos && s.find("inertia") == std::string::npos;
}
} // namespace fx
