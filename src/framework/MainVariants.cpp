#include "framework/MainVariants.h"

#include <utility>

namespace fx {

void MainVariants::Configure(const AssembledShader& shader, std::string vertexSource,
                             std::string fragmentPrefix) {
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
    else if (slot.program.Request(vertex, prefix + MainVariantText(*assembled, variant)))
        slot.state = State::Requested;
    else
        slot.state = State::Failed;
}

ffglex::FFGLShader* MainVariants::Ready(const MainVariant& variant) {
    Slot& slot = slots[MainVariantIndex(variant)];
    if (slot.state == State::Requested) {
        const ffglex::ProgramState state = slot.program.Poll();
        if (state == ffglex::ProgramState::Ready)
            slot.state = State::Built;
        else if (state == ffglex::ProgramState::Failed)
            slot.state = State::Failed;
    }
    return slot.state == State::Built ? &slot.program : nullptr;
}

bool MainVariants::Build(const MainVariant& variant) {
    Slot& slot = slots[MainVariantIndex(variant)];
    Request(variant);
    if (slot.state == State::Requested) {
        const bool ok =
            slot.program.Compile(vertex, prefix + MainVariantText(*assembled, slot.variant));
        slot.state = ok ? State::Built : State::Failed;
    }
    return slot.state != State::Failed;
}

void MainVariants::Release() {
    for (Slot& slot : slots) {
        slot.program.FreeGLResources();
        slot.state = State::Unasked;
    }
}

} // namespace fx
