#pragma once
// The main program's variants (see MainVariant), each built from the main text with the frame's
// constant switches fixed, once per GL context through the shared program cache.
#include "framework/ShaderAssembly.h"
#include "sdk/ffglex/FFGLShader.h"

#include <array>
#include <string>

namespace fx {

class MainVariants {
public:
    // The texts to build from: the vertex source and, per variant, the complete fragment source
    // is prefix + the variant's main text.
    void Configure(const AssembledShader& assembled, std::string vertexSource,
                   std::string fragmentPrefix);

    // Starts the variant's build without waiting for it, in the driver's background where it has
    // one (elsewhere the build happens here). Nothing happens for one already asked for, built or
    // failed, nor for a variant whose text is the main text's (the general program serves).
    void Request(const MainVariant& variant);
    // The variant's program once it is built, else null: draw with the general program, which
    // draws the same pixels.
    ffglex::FFGLShader* Ready(const MainVariant& variant);

    void Release();

private:
    // General: the variant's text is the main text, so the general program serves.
    enum class State { Unasked, General, Requested, Built, Failed };
    struct Slot {
        ffglex::FFGLShader program;
        MainVariant variant;
        State state = State::Unasked;
    };

    const AssembledShader* assembled = nullptr;
    std::string vertex, prefix;
    // Marks the slot failed and logs that its variant falls back to the general program.
    void Fail(Slot& slot);

    std::array<Slot, kMainVariantCount> slots;
};

} // namespace fx
