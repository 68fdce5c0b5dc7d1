/*
 * Keeps one program slot for each combination of the main pass's switches, found through
 * MainVariantIndex. Request moves a slot out of Unasked and starts its build; Ready polls a
 * requested slot until it is Built or Failed, and its null tells the caller to draw with the
 * general program. Configure must come before Request, which does nothing until the assembled
 * shader is set, and Release returns the slots to Unasked so that they can be requested again.
 */
#include "framework/MainVariants.h"

#include "gpu/TextureUnits.h"
#include "sdk/ffglex/FFGLLog.h"

#include <utility>

namespace fx {

namespace {
// "MainPass variant" and the switches it fixes, as the log names the program.
std::string VariantLabel(const MainVariant& variant) {
    // Indexed by the value of InertiaPath, so the order must match the enum; Taps with studio3D
    // and relief gives "MainPass variant inertia taps 3d relief".
    const char* paths[] = {"idle", "taps", "field"};
    return std::string("MainPass variant inertia ") + paths[static_cast<int>(variant.inertia)] +
           (variant.studio3D ? " 3d" : "") + (variant.reveal ? " reveal" : "") +
           (variant.relief ? " relief" : "");
}

void LogFallback(const MainVariant& variant) {
    ffglex::FFGLLog(
        ("Fallback: [" + VariantLabel(variant) + "] draws with the general program").c_str());
}
} // namespace

void MainVariants::Configure(const AssembledShader& shader, std::string vertexSource,
                             std::string fragmentPrefix) {
    // Only the address is kept, so the AssembledShader must outlive the requests made here.
    assembled = &shader;
    vertex = std::move(vertexSource);
    prefix = std::move(fragmentPrefix);
}

void MainVariants::Request(const MainVariant& variant) {
    Slot& slot = slots[MainVariantIndex(variant)];
    if (slot.state != State::Unasked || !assembled)
        return;
    slot.variant = variant;
    if (MainVariantText(*assembled, variant) == assembled->mainText)
        slot.state = State::General;
    else if (slot.program.Request(EffectProgramSources(
                 VariantLabel(variant), vertex, prefix + MainVariantText(*assembled, variant)))) {
        // The frames want it next: its build starts now, in the driver's background where it
        // has one, rather than behind the programs queued for later.
        slot.program.Start();
        slot.state = State::Requested;
    } else
        Fail(slot);
}

void MainVariants::Fail(Slot& slot) {
    slot.state = State::Failed;
    LogFallback(slot.variant);
}

ffglex::FFGLShader* MainVariants::Ready(const MainVariant& variant) {
    Slot& slot = slots[MainVariantIndex(variant)];
    // Leaving Requested on a failure means the fallback is logged once, not at each later call.
    if (slot.state == State::Requested) {
        const ffglex::ProgramState state = slot.program.Poll();
        if (state == ffglex::ProgramState::Ready)
            slot.state = State::Built;
        else if (state == ffglex::ProgramState::Failed)
            Fail(slot);
    }
    return slot.state == State::Built ? &slot.program : nullptr;
}

void MainVariants::Release() {
    for (Slot& slot : slots) {
        slot.program.FreeGLResources();
        slot.state = State::Unasked;
    }
}

} // namespace fx
